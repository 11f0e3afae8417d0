#pragma once
// The application object: the model it owns, its members, and the AppEvents
// connection point through which it fires SheetChange.
#include "com/connection_point_impl.h"
#include "objects.h"

namespace sb::sheet::engine {

class ApplicationObject final : public DispatchObject {
 public:
  ApplicationObject();

  sb::sheet::Application& model() { return model_; }

 protected:
  HRESULT Member(DISPID id, Call& call) override;
  void* Interface(REFIID riid) override;

 private:
  ~ApplicationObject() override;

  // The container part shares the application's reference count.
  class Container final : public IConnectionPointContainer {
   public:
    explicit Container(ApplicationObject* outer) : outer_(outer) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
      return outer_->QueryInterface(riid, ppv);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return outer_->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return outer_->Release(); }
    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** ppEnum) override;
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override;

   private:
    ApplicationObject* outer_;
  };

  // SheetChange(Sh, Target) to every subscribed sink, after the change.
  void FireSheetChange(Worksheet& sheet, const RangeRef& changed);

  sb::sheet::Application model_;
  Container container_{this};
  sb::com::ConnectionPoint events_{&container_, DIID_AppEvents};
};

}  // namespace sb::sheet::engine
