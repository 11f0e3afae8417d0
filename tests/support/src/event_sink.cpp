/*
 * Receives an application's events as a COM object and records each well-formed sheet change for
 * the test to inspect. Invoke reads the changed range back through the automation helpers while
 * the event is being delivered, then appends one record under the mutex that seen() also takes.
 * Advise connects a sink and returns the cookie that Unadvise needs to disconnect it.
 */
#include "testsupport/event_sink.h"

#include "testsupport/automation.h"
#include "com/connection_point.h"
#include "com/safearray.h"
#include "sheet/engine/ids.h"

namespace sb::test {

using namespace sb::sheet::engine;

HRESULT EventSink::QueryInterface(REFIID riid, void** ppv) {
  if (riid == IID_IUnknown || riid == IID_IDispatch || riid == DIID_AppEvents) {
    *ppv = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

ULONG EventSink::Release() {
  ULONG left = --refs_;
  // The count is kept in a local because refs_ no longer exists after the delete.
  if (left == 0) delete this;
  return left;
}

HRESULT EventSink::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) {
  if (id != dispid::kSheetChange || !params || params->cArgs != 2) {
    ++other_;
    return S_OK;
  }
  SheetChangeSeen s;
  // Arguments arrive last first: slot 0 holds the range, slot 1 the sheet.
  IDispatch* target = params->rgvarg[0].pdispVal;
  IDispatch* sh = params->rgvarg[1].pdispVal;
  if (params->rgvarg[0].vt != VT_DISPATCH || params->rgvarg[1].vt != VT_DISPATCH || !target || !sh) {
    ++other_;
    return S_OK;
  }
  IUnknown* probe = nullptr;
  // Only the sheet should answer to the worksheet interface, so this shows whether the two came in
  // the expected slots.
  s.args_in_order = sh->QueryInterface(IID__Worksheet, reinterpret_cast<void**>(&probe)) == S_OK;
  if (probe) probe->Release();
  s.sheet = Text(Get(sh, dispid::kName));
  IDispatchPtr book = Object(Object(target, dispid::kWorksheet), dispid::kParent);
  if (book) s.book = Text(Get(book, dispid::kName));
  s.row = static_cast<LONG>(Get(target, dispid::kRow));
  s.column = static_cast<LONG>(Get(target, dispid::kColumn));
  _variant_t value = Get(target, dispid::kValue);
  if (value.vt & VT_ARRAY) {
    LONG rows = 0, columns = 0;
    // Upper bounds serve as counts, which holds when the lower bounds are 1: bounds of 2 and 3
    // give 6 cells.
    SafeArrayGetUBound(value.parray, 1, &rows);
    SafeArrayGetUBound(value.parray, 2, &columns);
    s.cells = rows * columns;
  } else {
    s.cells = 1;
  }
  // Locked only now, so the mutex is not held during the calls back into the application.
  std::lock_guard lock(mu_);
  seen_.push_back(s);
  return S_OK;
}

std::vector<SheetChangeSeen> EventSink::seen() const {
  std::lock_guard lock(mu_);
  return seen_;
}

DWORD Advise(IDispatch* app, IDispatch* sink) {
  IConnectionPointContainer* container = nullptr;
  if (app->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)) != S_OK) return 0;
  IConnectionPoint* point = nullptr;
  HRESULT hr = container->FindConnectionPoint(DIID_AppEvents, &point);
  container->Release();
  if (FAILED(hr)) return 0;
  DWORD cookie = 0;
  hr = point->Advise(sink, &cookie);
  point->Release();
  // Zero stands for failure at any stage.
  return SUCCEEDED(hr) ? cookie : 0;
}

HRESULT Unadvise(IDispatch* app, DWORD cookie) {
  IConnectionPointContainer* container = nullptr;
  HRESULT hr = app->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container));
  if (FAILED(hr)) return hr;
  IConnectionPoint* point = nullptr;
  hr = container->FindConnectionPoint(DIID_AppEvents, &point);
  container->Release();
  if (FAILED(hr)) return hr;
  hr = point->Unadvise(cookie);
  point->Release();
  return hr;
}

}  // namespace sb::test
