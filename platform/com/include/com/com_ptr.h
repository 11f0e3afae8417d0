#pragma once
// _com_ptr_t: a smart pointer that owns one reference to an interface.
//
//   _COM_SMARTPTR_TYPEDEF(IAppEventHandler, __uuidof(IAppEventHandler));
//   IAppEventHandlerPtr handler;                // empty
//   handler = someDispatch;                     // QueryInterface for the IID
//
// Assigning or constructing from a pointer of another interface (or another
// smart pointer, or a _variant_t holding an object) asks it for this
// interface: a refusal with E_NOINTERFACE leaves the pointer empty and is not
// a failure; any other failed QueryInterface raises _com_error with its code.
// Using an empty pointer through -> or * raises _com_error(E_POINTER).
//
// CreateInstance and GetActiveObject call the activation functions
// (CoCreateInstance, GetActiveObject); they are looked up where these members
// are used, so include the activation header there.
#include <cstddef>
#include <memory>
#include <type_traits>

#include "com/com_error.h"
#include "com/progid.h"
#include "com/unknown.h"
#include "com/variant_t.h"

namespace sb::com::detail {
// The activation functions, found where a _com_ptr_t member that needs them
// is instantiated (argument-dependent lookup on the CLSID type), so this
// header does not depend on the activation header.
template <class C>
HRESULT CreateObject(const C& clsid, IUnknown* outer, DWORD context, REFIID iid, void** out) {
  return CoCreateInstance(clsid, outer, context, iid, out);
}
template <class C>
HRESULT ActiveObject(const C& clsid, IUnknown** out) {
  return GetActiveObject(clsid, nullptr, out);
}
}  // namespace sb::com::detail

// Binds an interface type to its IID for _com_ptr_t.
template <class I, const IID* piid>
class _com_IIID {
 public:
  using Interface = I;
  static const IID& GetIID() noexcept { return *piid; }
};

template <class _IIID>
class _com_ptr_t {
 public:
  using ThisIIID = _IIID;
  using Interface = typename _IIID::Interface;
  static const IID& GetIID() noexcept { return _IIID::GetIID(); }

  _com_ptr_t() noexcept : m_pInterface(nullptr) {}
  _com_ptr_t(std::nullptr_t) noexcept : m_pInterface(nullptr) {}
  // NULL and 0, as code written for the platform passes them; any other
  // number raises E_POINTER, as the platform's does.
  template <class N, std::enable_if_t<std::is_integral_v<N> && !std::is_same_v<N, bool>, int> = 0>
  _com_ptr_t(N null) : m_pInterface(nullptr) {
    if (null != 0) _com_issue_error(E_POINTER);
  }
  // Adds a reference of its own.
  _com_ptr_t(Interface* p) noexcept : m_pInterface(p) { _AddRef(); }
  // fAddRef false takes over the caller's reference.
  _com_ptr_t(Interface* p, bool fAddRef) noexcept : m_pInterface(p) {
    if (fAddRef) _AddRef();
  }
  _com_ptr_t(const _com_ptr_t& other) noexcept : m_pInterface(other.m_pInterface) { _AddRef(); }
  _com_ptr_t(_com_ptr_t&& other) noexcept : m_pInterface(other.m_pInterface) { other.m_pInterface = nullptr; }

  // From a pointer to another interface: QueryInterface.
  template <class Q, std::enable_if_t<std::is_base_of_v<IUnknown, Q> && !std::is_same_v<Q, Interface>, int> = 0>
  _com_ptr_t(Q* p) : m_pInterface(nullptr) {
    _QueryFrom(p);
  }
  template <class OtherIIID, std::enable_if_t<!std::is_same_v<OtherIIID, _IIID>, int> = 0>
  _com_ptr_t(const _com_ptr_t<OtherIIID>& p) : m_pInterface(nullptr) {
    _QueryFrom(p.GetInterfacePtr());
  }
  // From a variant holding an object; VT_EMPTY and VT_NULL give an empty
  // pointer, other types raise DISP_E_TYPEMISMATCH.
  _com_ptr_t(const _variant_t& v) : m_pInterface(nullptr) { _QueryFrom(v); }

  // Creates an object of the class; raises _com_error when that fails.
  explicit _com_ptr_t(const CLSID& clsid, IUnknown* pOuter = nullptr, DWORD dwClsContext = kClsctxAll)
      : m_pInterface(nullptr) {
    HRESULT hr = CreateInstance(clsid, pOuter, dwClsContext);
    if (FAILED(hr) && hr != E_NOINTERFACE) _com_issue_error(hr);
  }

  ~_com_ptr_t() { _Release(); }

  _com_ptr_t& operator=(Interface* p) noexcept {
    if (p != m_pInterface) {
      Interface* old = m_pInterface;
      m_pInterface = p;
      _AddRef();
      if (old) old->Release();
    }
    return *this;
  }
  _com_ptr_t& operator=(const _com_ptr_t& other) noexcept { return operator=(other.m_pInterface); }
  _com_ptr_t& operator=(_com_ptr_t&& other) noexcept {
    if (this != std::addressof(other)) {
      _Release();
      m_pInterface = other.m_pInterface;
      other.m_pInterface = nullptr;
    }
    return *this;
  }
  _com_ptr_t& operator=(std::nullptr_t) noexcept {
    _Release();
    return *this;
  }
  template <class N, std::enable_if_t<std::is_integral_v<N> && !std::is_same_v<N, bool>, int> = 0>
  _com_ptr_t& operator=(N null) {
    if (null != 0) _com_issue_error(E_POINTER);
    _Release();
    return *this;
  }
  template <class Q, std::enable_if_t<std::is_base_of_v<IUnknown, Q> && !std::is_same_v<Q, Interface>, int> = 0>
  _com_ptr_t& operator=(Q* p) {
    _QueryFrom(p);
    return *this;
  }
  template <class OtherIIID, std::enable_if_t<!std::is_same_v<OtherIIID, _IIID>, int> = 0>
  _com_ptr_t& operator=(const _com_ptr_t<OtherIIID>& p) {
    _QueryFrom(p.GetInterfacePtr());
    return *this;
  }
  _com_ptr_t& operator=(const _variant_t& v) {
    _QueryFrom(v);
    return *this;
  }

  // Takes over p's reference (or adds one with fAddRef); the old one is released.
  void Attach(Interface* p) noexcept {
    _Release();
    m_pInterface = p;
  }
  void Attach(Interface* p, bool fAddRef) noexcept {
    _Release();
    m_pInterface = p;
    if (fAddRef) _AddRef();
  }
  // Hands the reference to the caller; this becomes empty.
  Interface* Detach() noexcept {
    Interface* p = m_pInterface;
    m_pInterface = nullptr;
    return p;
  }

  Interface* GetInterfacePtr() const noexcept { return m_pInterface; }
  Interface*& GetInterfacePtr() noexcept { return m_pInterface; }
  operator Interface*() const noexcept { return m_pInterface; }
  explicit operator bool() const noexcept { return m_pInterface != nullptr; }
  bool operator!() const noexcept { return m_pInterface == nullptr; }

  Interface& operator*() const {
    if (m_pInterface == nullptr) _com_issue_error(E_POINTER);
    return *m_pInterface;
  }
  Interface* operator->() const {
    if (m_pInterface == nullptr) _com_issue_error(E_POINTER);
    return m_pInterface;
  }
  // The address to fill as an [out] argument: what was held is released first.
  Interface** operator&() noexcept {
    _Release();
    return &m_pInterface;
  }

  // AddRef and Release of the held interface; E_POINTER raised when empty.
  // Release also empties the pointer.
  void AddRef() {
    if (m_pInterface == nullptr) _com_issue_error(E_POINTER);
    m_pInterface->AddRef();
  }
  void Release() {
    if (m_pInterface == nullptr) _com_issue_error(E_POINTER);
    _Release();
  }

  bool operator==(std::nullptr_t) const noexcept { return m_pInterface == nullptr; }
  template <class N, std::enable_if_t<std::is_integral_v<N> && !std::is_same_v<N, bool>, int> = 0>
  bool operator==(N null) const {
    if (null != 0) _com_issue_error(E_POINTER);
    return m_pInterface == nullptr;
  }
  bool operator==(Interface* p) const noexcept { return m_pInterface == p; }
  // Two smart pointers of any interfaces are equal when they hold the same
  // object (the same IUnknown identity).
  template <class OtherIIID>
  bool operator==(const _com_ptr_t<OtherIIID>& other) const {
    return _Identity(m_pInterface) == _Identity(other.GetInterfacePtr());
  }

  // Creates an object of the class for this interface. Empty and the
  // failure code when it fails.
  HRESULT CreateInstance(const CLSID& rclsid, IUnknown* pOuter = nullptr, DWORD dwClsContext = kClsctxAll) {
    _Release();
    return sb::com::detail::CreateObject(rclsid, pOuter, dwClsContext, GetIID(),
                                         reinterpret_cast<void**>(&m_pInterface));
  }
  // The class named by a braced GUID text or a ProgID (CLSIDFromString).
  HRESULT CreateInstance(LPCWSTR clsidText, IUnknown* pOuter = nullptr, DWORD dwClsContext = kClsctxAll) {
    _Release();
    if (clsidText == nullptr) return E_INVALIDARG;
    CLSID clsid;
    HRESULT hr = CLSIDFromString(clsidText, &clsid);
    if (FAILED(hr)) return hr;
    return CreateInstance(clsid, pOuter, dwClsContext);
  }
  // The running object of the class (from the running object table).
  HRESULT GetActiveObject(const CLSID& rclsid) {
    _Release();
    IUnknown* unknown = nullptr;
    HRESULT hr = sb::com::detail::ActiveObject(rclsid, &unknown);
    if (FAILED(hr)) return hr;
    hr = unknown->QueryInterface(GetIID(), reinterpret_cast<void**>(&m_pInterface));
    unknown->Release();
    return hr;
  }

  // QueryInterface of the held object for another interface.
  template <class Q>
  HRESULT QueryInterface(const IID& iid, Q** p) const {
    if (m_pInterface == nullptr) return E_POINTER;
    return m_pInterface->QueryInterface(iid, reinterpret_cast<void**>(p));
  }
  template <class Q>
  HRESULT QueryInterface(const IID& iid, Q*& p) const {
    return QueryInterface(iid, &p);
  }

 private:
  static constexpr DWORD kClsctxAll = 0x17;  // in-process, handler, local and remote servers

  void _AddRef() noexcept {
    if (m_pInterface) m_pInterface->AddRef();
  }
  void _Release() noexcept {
    if (m_pInterface) {
      Interface* p = m_pInterface;
      m_pInterface = nullptr;
      p->Release();
    }
  }
  template <class Q>
  static IUnknown* _Identity(Q* p) {
    if (p == nullptr) return nullptr;
    IUnknown* unknown = nullptr;
    if (FAILED(p->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)))) return p;
    unknown->Release();  // only the address is wanted
    return unknown;
  }
  // Replaces what is held with p's answer for this IID.
  template <class Q>
  void _QueryFrom(Q* p) {
    Interface* fresh = nullptr;
    HRESULT hr = p ? p->QueryInterface(GetIID(), reinterpret_cast<void**>(&fresh)) : S_OK;
    _Release();
    if (FAILED(hr)) {
      if (hr != E_NOINTERFACE) _com_issue_error(hr);
      return;
    }
    m_pInterface = fresh;
  }
  void _QueryFrom(const _variant_t& v) {
    if (v.vt == VT_UNKNOWN || v.vt == VT_DISPATCH) return _QueryFrom(v.punkVal);
    if (v.vt == VT_EMPTY || v.vt == VT_NULL) return _Release();
    if (v.vt == (VT_UNKNOWN | VT_BYREF) || v.vt == (VT_DISPATCH | VT_BYREF))
      return _QueryFrom(v.ppunkVal ? *v.ppunkVal : nullptr);
    _com_issue_error(DISP_E_TYPEMISMATCH);
  }

  Interface* m_pInterface;
};

template <class I>
bool operator==(std::nullptr_t, const _com_ptr_t<I>& p) noexcept {
  return p == nullptr;
}

#define _COM_SMARTPTR_TYPEDEF(Interface, iid) using Interface##Ptr = _com_ptr_t<_com_IIID<Interface, &(iid)>>

// The smart pointers of the base interfaces.
_COM_SMARTPTR_TYPEDEF(IUnknown, IID_IUnknown);
_COM_SMARTPTR_TYPEDEF(IDispatch, IID_IDispatch);
_COM_SMARTPTR_TYPEDEF(IErrorInfo, IID_IErrorInfo);
_COM_SMARTPTR_TYPEDEF(ICreateErrorInfo, IID_ICreateErrorInfo);
_COM_SMARTPTR_TYPEDEF(ISupportErrorInfo, IID_ISupportErrorInfo);
