#pragma once
// The application object: the model it owns, its members, and the AppEvents
// connection point through which it fires SheetChange.
#include "sheet/engine/app_events.h"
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

  // SheetChange(Sh, Target) to every subscribed sink, after the change.
  void FireSheetChange(Worksheet& sheet, const RangeRef& changed);

  sb::sheet::Application model_;
  AppEvents events_{static_cast<IDispatch*>(this)};
};

}  // namespace sb::sheet::engine
