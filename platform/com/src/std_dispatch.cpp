/*
 * Gives an object a ready-made IDispatch that is driven by type information. CreateStdDispatch
 * builds a helper to be aggregated by an outer object and hands back its inner IUnknown, whose
 * count alone decides how long the helper lives. The IDispatch reached through that inner IUnknown
 * sends its reference counting and interface queries to the outer object, while names and calls go
 * to the ITypeInfo, which runs them on the instance pointer.
 */
#include <atomic>
#include <new>

#include "com/typelib.h"

HRESULT DispInvoke(void* _this, ITypeInfo* ptinfo, DISPID dispidMember, WORD wFlags, DISPPARAMS* pparams,
                   VARIANT* pvarResult, EXCEPINFO* pexcepinfo, UINT* puArgErr) {
  if (ptinfo == nullptr) return E_INVALIDARG;
  return ptinfo->Invoke(_this, dispidMember, wFlags, pparams, pvarResult, pexcepinfo, puArgErr);
}

HRESULT DispGetIDsOfNames(ITypeInfo* ptinfo, LPOLESTR* rgszNames, UINT cNames, DISPID* rgdispid) {
  if (ptinfo == nullptr) return E_INVALIDARG;
  return ptinfo->GetIDsOfNames(rgszNames, cNames, rgdispid);
}

namespace {

// The dispatch object of CreateStdDispatch. Its inner IUnknown (owned by
// the outer object) controls its life; its IDispatch is the outer object's.
class StdDispatch final : public IDispatch {
 public:
  StdDispatch(IUnknown* outer, void* instance, ITypeInfo* typeInfo)
      : outer_(outer), instance_(instance), typeInfo_(typeInfo), inner_(this) {
    typeInfo_->AddRef();
  }

  IUnknown* inner() { return &inner_; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    // The outer object answers, so a client that asks this IDispatch for IUnknown gets the outer
    // identity and never inner_.
    return outer_->QueryInterface(riid, ppv);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return outer_->AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return outer_->Release(); }

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pctinfo) override {
    if (pctinfo == nullptr) return E_INVALIDARG;
    *pctinfo = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT iTInfo, LCID, ITypeInfo** ppTInfo) override {
    if (ppTInfo == nullptr) return E_INVALIDARG;
    *ppTInfo = nullptr;
    // GetTypeInfoCount reports one type info, so 0 is the only valid index.
    if (iTInfo != 0) return DISP_E_BADINDEX;
    typeInfo_->AddRef();
    *ppTInfo = typeInfo_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID,
                                          DISPID* rgDispId) override {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    return DispGetIDsOfNames(typeInfo_, rgszNames, cNames, rgDispId);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID dispIdMember, REFIID riid, LCID, WORD wFlags, DISPPARAMS* pDispParams,
                                   VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) override {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    return DispInvoke(instance_, typeInfo_, dispIdMember, wFlags, pDispParams, pVarResult, pExcepInfo, puArgErr);
  }

 private:
  class Inner final : public IUnknown {
   public:
    explicit Inner(StdDispatch* owner) : owner_(owner) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
      if (ppv == nullptr) return E_POINTER;
      if (riid == IID_IUnknown) {
        *ppv = static_cast<IUnknown*>(this);
      } else if (riid == IID_IDispatch) {
        *ppv = static_cast<IDispatch*>(owner_);
      } else {
        *ppv = nullptr;
        return E_NOINTERFACE;
      }
      // Counts on the interface handed out: for IUnknown this raises refs_, for IDispatch it goes
      // through the owner to the outer object.
      static_cast<IUnknown*>(*ppv)->AddRef();
      return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
      ULONG left = --refs_;
      // Deleting the owner destroys this Inner too, as it is a member, so the count to return is
      // kept in a local.
      if (left == 0) delete owner_;
      return left;
    }

   private:
    StdDispatch* owner_;
    // Starts at one: the reference CreateStdDispatch passes to its caller.
    std::atomic<ULONG> refs_{1};
  };

  friend class Inner;
  ~StdDispatch() { typeInfo_->Release(); }

  // Not counted: the outer object owns the helper, and a reference back would keep both alive for
  // ever. It has to outlive the helper, as must instance_.
  IUnknown* outer_;
  void* instance_;
  ITypeInfo* typeInfo_;
  Inner inner_;
};

}  // namespace

HRESULT CreateStdDispatch(IUnknown* punkOuter, void* pvThis, ITypeInfo* ptinfo, IUnknown** ppunkStdDisp) {
  if (ppunkStdDisp == nullptr) return E_INVALIDARG;
  *ppunkStdDisp = nullptr;
  if (punkOuter == nullptr || pvThis == nullptr || ptinfo == nullptr) return E_INVALIDARG;
  auto* object = new (std::nothrow) StdDispatch(punkOuter, pvThis, ptinfo);
  if (object == nullptr) return E_OUTOFMEMORY;
  *ppunkStdDisp = object->inner();
  return S_OK;
}
