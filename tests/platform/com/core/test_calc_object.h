/*
 * Gives the tests an ITestCalc whose results are easy to predict and whose failure path fills in
 * the thread's error object. Tests keep it on the stack and read its public count, name and thread
 * id directly to see what a call did.
 */
#pragma once
// The object behind ITestCalc in the tests: its IDispatch comes from the
// registered type library; it counts its references and notes the thread
// its methods run on.
#include <atomic>
#include <string>
#include <thread>

#include "com/dispatch_impl.h"
#include "com/error_info.h"
#include "test_calc.h"

namespace comtest {

class Calc final : public sb::com::IDispatchImpl<ITestCalc, &IID_ITestCalc, &LIBID_TestCalcLib> {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_ITestCalc) {
      *ppv = static_cast<ITestCalc*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  // Never deletes: the count starts at zero and the object belongs to the test, so a balanced run
  // ends at zero again.
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }

  HRESULT STDMETHODCALLTYPE Add(LONG a, LONG b, LONG* sum) override {
    ranOn = std::this_thread::get_id();
    *sum = a + b;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Name(BSTR* out) override {
    *out = SysAllocString(name.c_str());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Name(BSTR in) override {
    name = in ? in : L"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Fail() override {
    ICreateErrorInfo* create = nullptr;
    CreateErrorInfo(&create);
    create->SetSource(const_cast<LPOLESTR>(L"Calc"));
    create->SetDescription(const_cast<LPOLESTR>(L"Division by zero"));
    IErrorInfo* info = nullptr;
    create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info));
    // SetErrorInfo takes its own reference, so both local ones are released before the failure
    // code is returned.
    SetErrorInfo(0, info);
    info->Release();
    create->Release();
    return static_cast<HRESULT>(0x800A000B);
  }
  HRESULT STDMETHODCALLTYPE Scale(double factor, VARIANT item, VARIANT* out) override {
    VariantInit(out);
    out->vt = VT_R8;
    // An item that is not VT_I4 counts as 1; factor 1.5 with item 5 gives 7.5.
    out->dblVal = factor * (item.vt == VT_I4 ? item.lVal : 1);
    return S_OK;
  }

  std::atomic<long> refs{0};
  std::wstring name = L"calc";
  std::thread::id ranOn;
};

}  // namespace comtest
