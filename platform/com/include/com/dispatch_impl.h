#pragma once
// IDispatchImpl: the IDispatch half of a dual interface, from the interface's
// registered type library, as an object's base:
//
//   class CAppEventHandler : public sb::com::IDispatchImpl<IAppEventHandler, &IID_IAppEventHandler,
//                                                          &LIBID_SbondLib> { ... };
//
// Each object loads the type info (LoadRegTypeLib, then GetTypeInfoOfGuid)
// on first use and keeps it while it lives; holding it no longer than that
// lets the module that publishes the library unload once its objects are
// gone. Without a registered library GetTypeInfo, GetIDsOfNames and Invoke
// answer the failure of that lookup. An object is used in its own apartment
// only, so the cache needs no lock.
#include "com/typelib.h"

namespace sb::com {

template <class T, const IID* piid, const GUID* plibid, WORD wMajor = 1, WORD wMinor = 0>
class IDispatchImpl : public T {
 public:
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pctinfo) override {
    if (pctinfo == nullptr) return E_POINTER;
    *pctinfo = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override {
    if (ppTInfo == nullptr) return E_POINTER;
    *ppTInfo = nullptr;
    if (iTInfo != 0) return DISP_E_BADINDEX;
    ITypeInfo* info = nullptr;
    HRESULT hr = TypeInfo(lcid, &info);
    if (SUCCEEDED(hr)) {
      info->AddRef();
      *ppTInfo = info;
    }
    return hr;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                                          DISPID* rgDispId) override {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    ITypeInfo* info = nullptr;
    HRESULT hr = TypeInfo(lcid, &info);
    return FAILED(hr) ? hr : DispGetIDsOfNames(info, rgszNames, cNames, rgDispId);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                                   VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) override {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    ITypeInfo* info = nullptr;
    HRESULT hr = TypeInfo(lcid, &info);
    if (FAILED(hr)) return hr;
    return DispInvoke(static_cast<T*>(this), info, dispIdMember, wFlags, pDispParams, pVarResult, pExcepInfo,
                      puArgErr);
  }

 protected:
  IDispatchImpl() = default;
  IDispatchImpl(const IDispatchImpl&) = delete;
  IDispatchImpl& operator=(const IDispatchImpl&) = delete;
  ~IDispatchImpl() {
    if (typeInfo_ != nullptr) typeInfo_->Release();
  }

 private:
  // The object's type info of the interface (not AddRef'ed for the caller).
  HRESULT TypeInfo(LCID lcid, ITypeInfo** info) {
    if (typeInfo_ == nullptr) {
      ITypeLib* library = nullptr;
      HRESULT hr = LoadRegTypeLib(*plibid, wMajor, wMinor, lcid, &library);
      if (FAILED(hr)) return hr;
      hr = library->GetTypeInfoOfGuid(*piid, &typeInfo_);
      library->Release();
      if (FAILED(hr)) return hr;
    }
    *info = typeInfo_;
    return S_OK;
  }

  ITypeInfo* typeInfo_ = nullptr;
};

}  // namespace sb::com
