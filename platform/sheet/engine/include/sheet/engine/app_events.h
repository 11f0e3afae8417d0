#pragma once
// The application's events: its connection point container, which shares
// the application's reference count, and the one AppEvents connection point
// through which SheetChange(Sh, Target) reaches every sink. Each
// spreadsheet application of this project fires through one of these.
#include "com/connection_point_impl.h"
#include "sheet/engine/ids.h"

namespace sb::sheet::engine {

class AppEvents {
 public:
  // `outer` is the application object: the container answers QueryInterface,
  // AddRef and Release as it does.
  explicit AppEvents(IUnknown* outer) : container_(outer, this) {}
  AppEvents(const AppEvents&) = delete;
  AppEvents& operator=(const AppEvents&) = delete;

  IConnectionPointContainer* container() { return &container_; }
  bool HasSinks() const;
  // SheetChange(Sh, Target) to every sink; the caller keeps its references.
  void FireSheetChange(IDispatch* sh, IDispatch* target);
  void UnadviseAll() { point_.UnadviseAll(); }

 private:
  class Container final : public IConnectionPointContainer {
   public:
    Container(IUnknown* outer, AppEvents* events) : outer_(outer), events_(events) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
      return outer_->QueryInterface(riid, ppv);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return outer_->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return outer_->Release(); }
    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** ppEnum) override;
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override;

   private:
    IUnknown* outer_;
    AppEvents* events_;
  };

  Container container_;
  sb::com::ConnectionPoint point_{&container_, DIID_AppEvents};
};

}  // namespace sb::sheet::engine
