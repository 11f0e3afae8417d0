#pragma once
// Handing an interface pointer to another apartment, and the proxies that
// carry calls there.
//
// Which interfaces can be marshalled: IUnknown, IDispatch,
// IConnectionPointContainer, IConnectionPoint and IClassFactory always (their
// proxies are built in), an interface whose owner registered a proxy factory
// for it (CoRegisterInterfaceProxy, the stand-in for generated proxy/stub
// code), a dual interface whose registered type library offers a proxy
// (HKEY_CLASSES_ROOT\Interface\{iid}\TypeLib, found in any process, as the
// platform's type-library marshaler finds it), and a dispinterface registered under HKEY_CLASSES_ROOT\Interface\{iid}
// with ProxyStubClsid32 = {00020420-0000-0000-C000-000000000046} (served by
// the IDispatch proxy, as the platform's dispatch marshaler does). Anything
// else is refused with E_NOINTERFACE, as the platform refuses an interface
// without registered proxy code.
//
// A proxy belongs to the apartment that unmarshalled it: calls from any other
// thread answer RPC_E_WRONG_THREAD (AddRef and Release work from anywhere).
// A call on a proxy whose object's apartment has ended answers
// RPC_E_DISCONNECTED; one whose server process is gone answers
// RPC_S_SERVER_UNAVAILABLE_HR (0x800706BA).
//
// Arguments and results that are objects (VT_DISPATCH, VT_UNKNOWN, also inside
// arrays of VARIANT) are marshalled too: the receiver gets a proxy, and an
// object that comes back to its own apartment arrives as itself. By-reference
// arguments are passed as they stand between threads of one process.
#include <atomic>

#include "com/dispatch.h"
#include "com/stream.h"

// Marshals `pUnk`'s interface `riid` for another thread of this process into
// a new stream (*ppStm) that CoGetInterfaceAndReleaseStream reads once.
// CO_E_NOTINITIALIZED outside an apartment; E_INVALIDARG for null pointers;
// E_NOINTERFACE when the object does not answer `riid` or `riid` cannot be
// marshalled (see above). *ppStm is null on failure.
HRESULT CoMarshalInterThreadInterfaceInStream(REFIID riid, IUnknown* pUnk, LPSTREAM* ppStm);

// Unmarshals the pointer in `pStm` for the calling apartment (a proxy, or the
// object itself when called in its own apartment), asks it for `iid` into
// *ppv and releases the stream in every case. CO_E_NOTINITIALIZED outside an
// apartment; E_INVALIDARG for a stream that did not come from
// CoMarshalInterThreadInterfaceInStream or was read already;
// RPC_E_DISCONNECTED when the object's apartment has ended meanwhile.
HRESULT CoGetInterfaceAndReleaseStream(LPSTREAM pStm, REFIID iid, LPVOID* ppv);

// Builds the proxy of one interface over the generic dispatch proxy
// `dispatch` of the same object: the result implements the interface's own
// methods by calling dispatch->Invoke with their member ids, and forwards
// QueryInterface to `dispatch` for every other interface. It holds a
// reference on `dispatch`. Return S_OK and an AddRef'ed *ppv, or a failure.
using PFNINTERFACEPROXY = HRESULT (*)(IDispatch* dispatch, void** ppv);

// Registers `factory` as the proxy of `iid` in this process (a later
// registration replaces an earlier one; a null factory removes it).
// E_INVALIDARG for IID_NULL or an interface with a built-in proxy.
HRESULT CoRegisterInterfaceProxy(REFIID iid, PFNINTERFACEPROXY factory);

namespace sb::com {

// Registers `iid` as a dispinterface for the dispatch marshaler, as a type
// library registration does for its dispinterfaces:
// HKEY_CLASSES_ROOT\Interface\{iid} = `name`, with ProxyStubClsid32 =
// {00020420-0000-0000-C000-000000000046}. A server whose objects are used
// only late bound (by member id) registers its interfaces so, and its
// clients can then ask a proxy for them. The registry's error, or S_OK.
HRESULT RegisterDispatchInterface(REFIID iid, const wchar_t* name);

// What most interface proxies need: IUnknown and IDispatch of `Interface`
// forwarded to the dispatch proxy, and a helper for the interface's own
// methods. A derived class only writes those methods, e.g.
//   HRESULT Enable() override { return CallMethod(1); }
template <class Interface>
class DispatchInterfaceProxy : public Interface {
 public:
  explicit DispatchInterfaceProxy(IDispatch* dispatch) : dispatch_(dispatch) { dispatch_->AddRef(); }
  virtual ~DispatchInterfaceProxy() { dispatch_->Release(); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == __uuidof(Interface)) {
      *ppv = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    return dispatch_->QueryInterface(riid, ppv);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override { return dispatch_->GetTypeInfoCount(count); }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override {
    return dispatch_->GetTypeInfo(index, lcid, info);
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid,
                                          DISPID* ids) override {
    return dispatch_->GetIDsOfNames(riid, names, count, lcid, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO* excep, UINT* arg_err) override {
    return dispatch_->Invoke(id, riid, lcid, flags, params, result, excep, arg_err);
  }

 protected:
  // A method without arguments or result.
  HRESULT CallMethod(DISPID id) {
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    return dispatch_->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr);
  }
  IDispatch* dispatch() const { return dispatch_; }

 private:
  IDispatch* dispatch_;
  std::atomic<ULONG> refs_{1};
};

}  // namespace sb::com
