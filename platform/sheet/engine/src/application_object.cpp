/*
 * Joins the workbook model to its automation callers in both directions. Calls arrive by member id
 * in Member, which wraps model objects or sets flags on the model. Changes come back through the
 * model's listener, are wrapped as range and sheet, and go out through the event sinks.
 */
#include "application_object.h"

#include <new>

#include "sheet/engine/application.h"

namespace sb::sheet::engine {

ApplicationObject::ApplicationObject() {
  model_.SetChangeListener([this](Worksheet& sheet, const RangeRef& changed) { FireSheetChange(sheet, changed); });
}

ApplicationObject::~ApplicationObject() {
  // The listener holds a bare `this`, and events_ is destroyed before model_, so it is detached
  // first.
  model_.SetChangeListener(nullptr);
  events_.UnadviseAll();
}

void* ApplicationObject::Interface(REFIID riid) {
  if (riid == IID__Application) return static_cast<IDispatch*>(this);
  if (riid == IID_IConnectionPointContainer) return events_.container();
  return nullptr;
}

void ApplicationObject::FireSheetChange(Worksheet& sheet, const RangeRef& changed) {
  // Spares making two wrappers for each change nobody listens to.
  if (!events_.HasSinks()) return;
  std::shared_ptr<Worksheet> shared = SharedSheet(&sheet);
  if (!shared) return;
  IDispatch* target = NewRange(this, shared, changed);
  IDispatch* sh = NewWorksheet(this, shared);
  // If either wrapper is missing the event is dropped, yet the other is still released below.
  if (target && sh) events_.FireSheetChange(sh, target);
  if (target) target->Release();
  if (sh) sh->Release();
}

HRESULT ApplicationObject::Member(DISPID id, Call& call) {
  switch (id) {
    case dispid::kWorkbooks:
      if (!call.get()) break;
      if (HRESULT hr = call.Expect(0, 0); FAILED(hr)) return hr;
      return call.Return(NewWorkbooks(this));
    case dispid::kActiveWorkbook: {
      if (!call.get()) break;
      if (HRESULT hr = call.Expect(0, 0); FAILED(hr)) return hr;
      auto book = SharedBook(model_, model_.ActiveWorkbook());
      return call.Return(book ? NewWorkbook(this, book) : nullptr);
    }
    case dispid::kActiveSheet: {
      if (!call.get()) break;
      if (HRESULT hr = call.Expect(0, 0); FAILED(hr)) return hr;
      auto sheet = SharedSheet(model_.ActiveSheet());
      return call.Return(sheet ? NewWorksheet(this, sheet) : nullptr);
    }
    case dispid::kVisible:
    case dispid::kInteractive: {
      if (!call.put()) break;
      if (HRESULT hr = call.ExpectPut(); FAILED(hr)) return hr;
      bool on = false;
      if (HRESULT hr = call.PutBool(&on); FAILED(hr)) return hr;
      if (id == dispid::kVisible)
        model_.set_visible(on);
      else
        model_.set_interactive(on);
      return S_OK;
    }
    default:
      break;
  }
  // Reached by unknown ids and also by known ones called the wrong way, such as a get of kVisible.
  return DISP_E_MEMBERNOTFOUND;
}

ChildObject::ChildObject(ApplicationObject* app) : app_(app) { app_->AddRef(); }
ChildObject::~ChildObject() { app_->Release(); }
sb::sheet::Application& ChildObject::model() const { return app_->model(); }

IDispatch* CreateApplication() { return new (std::nothrow) ApplicationObject(); }

// The pointer is borrowed: no reference is taken, so it is good only while the application object
// lives.
sb::sheet::Application* ModelOf(IUnknown* application) {
  auto* app = OwnObjectAs<ApplicationObject>(application);
  return app ? &app->model() : nullptr;
}

}  // namespace sb::sheet::engine
