#pragma once
// A sink for the application's AppEvents that records each SheetChange: the
// sheet's and workbook's names and the changed range's corner and size, read
// back through the event's arguments while the event is delivered.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "com/dispatch.h"

namespace sb::test {

struct SheetChangeSeen {
  std::wstring sheet, book;
  long row = 0, column = 0;
  int cells = 0;  // cells in the changed range (rows x columns of its Value)
  bool args_in_order = false;  // rgvarg[1] is the sheet (Sh), rgvarg[0] the range (Target)
};

class EventSink final : public IDispatch {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                   UINT*) override;

  std::vector<SheetChangeSeen> seen() const;
  int other_events() const { return other_; }

 private:
  std::atomic<ULONG> refs_{1};
  mutable std::mutex mu_;
  std::vector<SheetChangeSeen> seen_;
  std::atomic<int> other_{0};
};

// Subscribes `sink` to the application's AppEvents; the cookie, 0 on failure.
DWORD Advise(IDispatch* app, IDispatch* sink);
HRESULT Unadvise(IDispatch* app, DWORD cookie);

}  // namespace sb::test
