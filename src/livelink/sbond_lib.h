#pragma once
// The module's type library "SbondLib": the live link's interface
// IAppEventHandler and its class AppEventHandler. The identifiers were
// generated once and never change: the registration, the type library and
// the marshalling of IAppEventHandler between the sink's thread and the
// main thread all name them.
#include "com/dispatch.h"
#include "com/typelib_description.h"

// {C301A2B8-04DD-400D-838E-234AC75232F3}
inline constexpr GUID LIBID_SbondLib = {0xC301A2B8, 0x04DD, 0x400D,
                                        {0x83, 0x8E, 0x23, 0x4A, 0xC7, 0x52, 0x32, 0xF3}};
// {626B9B5E-CF4D-4281-A332-F834121917DD}
inline constexpr IID IID_IAppEventHandler = {0x626B9B5E, 0xCF4D, 0x4281,
                                             {0xA3, 0x32, 0xF8, 0x34, 0x12, 0x19, 0x17, 0xDD}};
// {742A1687-A417-4271-9FCA-CF0EC84FD602}
inline constexpr CLSID CLSID_AppEventHandler = {0x742A1687, 0xA417, 0x4271,
                                                {0x9F, 0xCA, 0xCF, 0x0E, 0xC8, 0x4F, 0xD6, 0x02}};

inline constexpr LCID kSbondLibLocale = 1033;

// Dual: the seven slots of IDispatch, then these two.
struct IAppEventHandler : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE Enable() = 0;   // DISPID 1
  virtual HRESULT STDMETHODCALLTYPE Disable() = 0;  // DISPID 2

 protected:
  ~IAppEventHandler() = default;
};
SB_INTERFACE_IID(IAppEventHandler, IID_IAppEventHandler);

// The library's description, published as the module's type library.
const sb::com::TypeLibDescription& SbondTypeLibrary();
