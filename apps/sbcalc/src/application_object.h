#pragma once
// The application object over Calc: its workbooks, its members, and the
// AppEvents connection point through which it fires SheetChange for the
// changes Calc reports (change_listener.h).
#include "burst.h"
#include "change_listener.h"
#include "edit_watch.h"
#include "sheet/engine/app_events.h"
#include "objects.h"

namespace sb::sbcalc {

class ApplicationObject final : public CalcObject {
 public:
  // `office` outlives the object; `wake` posts the server's thread a message
  // that has it call FireChanges; `set_editing` is told, on any thread, when
  // a person enters or leaves a cell's edit mode in Calc (edit_watch.h).
  ApplicationObject(Office& office, std::function<void()> wake, std::function<void(bool)> set_editing);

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

  Office& office_;
  std::shared_ptr<ChangeInbox> inbox_;
  std::shared_ptr<Editing> editing_;
  Books books_;
  Burst burst_;
  sb::sheet::engine::AppEvents events_{static_cast<IDispatch*>(this)};
};

}  // namespace sb::sbcalc
