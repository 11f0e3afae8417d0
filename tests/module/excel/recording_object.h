#pragma once
// An automation object of the test's own: it records the last Invoke, answers
// with a result or an exception set by the test, and refuses the interfaces
// the test names.
#include <string>
#include <vector>

#include "com/com.h"
#include "com/comdef.h"

namespace sb::test {

class RecordingObject : public IDispatch {
 public:
  // Last call.
  DISPID dispid = 0;
  IID riid{};
  LCID lcid = 99;
  WORD flags = 0;
  std::vector<_variant_t> rgvarg;  // as received: last argument first
  std::vector<DISPID> named;
  bool result_given = false;
  // What it answers.
  _variant_t answer;
  HRESULT hr = S_OK;
  WORD exception_wcode = 0;  // with hr DISP_E_EXCEPTION
  SCODE exception_scode = 0;
  const wchar_t* exception_source = nullptr;
  const wchar_t* exception_description = nullptr;
  HRESULT query_answer = S_OK;  // for interfaces other than IUnknown and IDispatch

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** ppv) override {
    *ppv = nullptr;
    if (iid == IID_IUnknown || iid == IID_IDispatch || SUCCEEDED(query_answer)) {
      *ppv = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    return query_answer;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }  // lives on the test's stack
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID lc, WORD f, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* excep, UINT*) override {
    dispid = id;
    riid = iid;
    lcid = lc;
    flags = f;
    rgvarg.assign(params->rgvarg, params->rgvarg + params->cArgs);
    named.assign(params->rgdispidNamedArgs, params->rgdispidNamedArgs + params->cNamedArgs);
    result_given = result != nullptr;
    if (hr == DISP_E_EXCEPTION && excep) {
      excep->wCode = exception_wcode;
      excep->scode = exception_scode;
      excep->bstrSource = exception_source ? SysAllocString(exception_source) : nullptr;
      excep->bstrDescription = exception_description ? SysAllocString(exception_description) : nullptr;
    }
    if (SUCCEEDED(hr) && result) VariantCopy(result, &answer);
    return hr;
  }

  ULONG refs = 1;
};

}  // namespace sb::test
