#pragma once
// IDispatchImpl: the IDispatch half of a dual interface, from the interface's
// registered type library, as an object's base:
//
//   class CAppEventHandler : public sb::com::IDispatchImpl<IAppEventHandler, &IID_IAppEventHandler,
//                                                          &LIBID_SbondLib> { ... };
//
// The type info is loaded once per interface (LoadRegTypeLib, then
// GetTypeInfoOfGuid) on first use and kept for the process. Without a
// registered library GetTypeInfo, GetIDsOfNames and Invoke answer the
// failure of that lookup.
#include <mutex>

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
  ~IDispatchImpl() = default;

 private:
  // The process's one type info of the interface (not AddRef'ed for the caller).
  static HRESULT TypeInfo(LCID lcid, ITypeInfo** info) {
    static std::mutex mutex;
    static ITypeInfo* cached = nullptr;
    std::lock_guard lock(mutex);
    if (cached == nullptr) {
      ITypeLib* library = nullptr;
      HRESULT hr = LoadRegTypeLib(*plibid, wMajor, wMinor, lcid, &library);
      if (FAILED(hr)) return hr;
      hr = library->GetTypeInfoOfGuid(*piid, &cached);
      library->Release();
      if (FAILED(hr)) return hr;
    }
    *info = cached;
    return S_OK;
  }
};

}  // namespace sb::com
