#pragma once
// IUnknown and the binding of an interface type to its IID.
//
// The ABI here is plain C++: an interface is a struct of pure virtual
// functions, without a virtual destructor (objects end themselves in Release).
//
// Each interface names its IID once, after its declaration:
//   SB_INTERFACE_IID(IAppEventHandler, IID_IAppEventHandler);
// and code asks for it with __uuidof(IAppEventHandler), which is
// sb::com::InterfaceId<I>::value: a specialisation per interface, so an
// interface that forgot its binding fails to compile rather than answering
// its base's IID. Only types can be asked, not expressions.
#include <type_traits>

#include "com/guid.h"

namespace sb::com {
template <class Interface>
struct InterfaceId;  // no definition: every interface binds its own
}  // namespace sb::com

#define SB_INTERFACE_IID(Interface, iid)           \
  template <>                                      \
  struct sb::com::InterfaceId<Interface> {         \
    static constexpr const IID& value = iid;       \
  }

#ifndef __uuidof
#define __uuidof(Interface) (::sb::com::InterfaceId<Interface>::value)
#endif

// {00000000-0000-0000-C000-000000000046}
inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
// {00000001-0000-0000-C000-000000000046}
inline constexpr IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

struct IUnknown {
  // Fills *ppvObject with an AddRef'ed pointer for `riid`, or null and
  // E_NOINTERFACE. E_POINTER when ppvObject is null.
  virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) = 0;
  // Both return the new count, for diagnostics only.
  virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
  virtual ULONG STDMETHODCALLTYPE Release() = 0;

  // Typed form of QueryInterface.
  template <class Q>
  HRESULT STDMETHODCALLTYPE QueryInterface(Q** pp) {
    return QueryInterface(__uuidof(Q), reinterpret_cast<void**>(pp));
  }

 protected:
  ~IUnknown() = default;
};
using LPUNKNOWN = IUnknown*;
SB_INTERFACE_IID(IUnknown, IID_IUnknown);

struct IClassFactory : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) = 0;
  virtual HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) = 0;

 protected:
  ~IClassFactory() = default;
};
SB_INTERFACE_IID(IClassFactory, IID_IClassFactory);

// IID_PPV_ARGS(&p): the IID of p's interface and &p as void**, the two
// arguments QueryInterface and the creation calls take.
#define IID_PPV_ARGS(pp) __uuidof(std::remove_pointer_t<std::remove_pointer_t<decltype(pp)>>), \
                         reinterpret_cast<void**>(pp)
