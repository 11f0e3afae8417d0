#pragma once
// An object that stands between a caller and an automation object: every
// call passes through to it, and every object it hands out is wrapped in
// turn, so a test sees (or refuses) the calls made anywhere in its tree.
// Header only; the test links the COM stand-in.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "com/dispatch.h"
#include "com/variant.h"

namespace sb::test {

class DispatchBetween final : public IDispatch {
 public:
  // Asked before each Invoke with the member that handed this object out
  // (DISPID_UNKNOWN for the first) and the member called: an answer to give
  // in place of the call (EXCEPINFO filled for DISP_E_EXCEPTION), or
  // nothing to pass it on.
  using Hook = std::function<std::optional<HRESULT>(DISPID madeBy, DISPID id, WORD flags, EXCEPINFO* excep)>;

  DispatchBetween(IDispatch* inner, std::shared_ptr<Hook> hook, DISPID madeBy = DISPID_UNKNOWN)
      : inner_(inner), hook_(std::move(hook)), madeBy_(madeBy) {
    inner_->AddRef();
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_IUnknown && riid != IID_IDispatch) {
      // Whatever the inner object is (an application, a workbook ...), so is this.
      void* face = nullptr;
      if (FAILED(inner_->QueryInterface(riid, &face))) return E_NOINTERFACE;
      static_cast<IUnknown*>(face)->Release();
    }
    *ppv = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override { return inner_->GetTypeInfoCount(count); }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT i, LCID lcid, ITypeInfo** info) override {
    return inner_->GetTypeInfo(i, lcid, info);
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override {
    return inner_->GetIDsOfNames(riid, names, count, lcid, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* excep, UINT* argErr) override {
    if (std::optional<HRESULT> answer = (*hook_)(madeBy_, id, flags, excep)) return *answer;
    const HRESULT hr = inner_->Invoke(id, riid, lcid, flags, params, result, excep, argErr);
    if (SUCCEEDED(hr) && result && result->vt == VT_DISPATCH && result->pdispVal) {
      IDispatch* object = result->pdispVal;
      result->pdispVal = new DispatchBetween(object, hook_, id);
      result->pdispVal->AddRef();
      object->Release();
    }
    return hr;
  }

 private:
  ~DispatchBetween() { inner_->Release(); }

  std::atomic<ULONG> refs_{0};
  IDispatch* inner_;
  std::shared_ptr<Hook> hook_;
  DISPID madeBy_;
};

}  // namespace sb::test
