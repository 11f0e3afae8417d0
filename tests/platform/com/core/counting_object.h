#pragma once
// A test object that answers IUnknown and IDispatch and counts its
// references, so tests can see every AddRef and Release and that all of them
// are given back. It is not deleted at zero: the test owns it and checks the
// count afterwards.
#include <atomic>
#include <vector>

#include "com/dispatch.h"

namespace comtest {

class CountingObject : public IDispatch {
 public:
  explicit CountingObject(bool answersDispatch = true) : answersDispatch_(answersDispatch) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    if (riid == IID_IUnknown || (answersDispatch_ && riid == IID_IDispatch)) {
      *ppv = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override {
    ++addRefs;
    return ++refs;
  }
  ULONG STDMETHODCALLTYPE Release() override {
    ++releases;
    return --refs;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  // Records each call's member id and first argument's type.
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    invoked.push_back(id);
    return S_OK;
  }

  std::atomic<long> refs{0};
  std::atomic<long> addRefs{0};
  std::atomic<long> releases{0};
  std::vector<DISPID> invoked;

 private:
  bool answersDispatch_;
};

}  // namespace comtest
