#pragma once
// The application object over Calc: its workbooks, its members, and the
// AppEvents connection point through which it fires SheetChange for the
// changes Calc reports (change_listener.h).
#include "burst.h"
#include "change_listener.h"
#include "com/connection_point_impl.h"
#include "objects.h"

namespace sb::sbcalc {

class ApplicationObject final : public CalcObject {
 public:
  // `office` outlives the object; `wake` posts the server's thread a message
  // that has it call FireChanges.
  ApplicationObject(Office& office, std::function<void()> wake);

  Books& books() { return books_; }
  Office& office() { return office_; }
  Burst& burst() { return burst_; }
  // SheetChange for every change heard since the last call (server's thread).
  void FireChanges();
  // SheetChange(Sh, Target) as a person's edit of `range` raises it.
  void FireSheetChange(const SheetPtr& sheet, const RangeRef& range);

 protected:
  HRESULT CalcMember(DISPID id, Call& call) override;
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

  Office& office_;
  std::shared_ptr<ChangeInbox> inbox_;
  Books books_;
  Burst burst_;
  Container container_{this};
  sb::com::ConnectionPoint events_;
};

}  // namespace sb::sbcalc
