#pragma once
// Rich error information: a server that fails a call may leave an error
// object (source, description, help) for the calling thread, which picks it
// up with GetErrorInfo. One slot per thread.
#include "com/unknown.h"

// {1CF2B120-547D-101B-8E65-08002B2BD119}
inline constexpr IID IID_IErrorInfo = {0x1CF2B120, 0x547D, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};
// {22F03340-547D-101B-8E65-08002B2BD119}
inline constexpr IID IID_ICreateErrorInfo = {0x22F03340, 0x547D, 0x101B,
                                             {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};
// {DF0B3D60-548F-101B-8E65-08002B2BD119}
inline constexpr IID IID_ISupportErrorInfo = {0xDF0B3D60, 0x548F, 0x101B,
                                              {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};

// Each getter hands out a new BSTR (null when that field was never set) the
// caller frees.
struct IErrorInfo : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetGUID(GUID* pGUID) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSource(BSTR* pBstrSource) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDescription(BSTR* pBstrDescription) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetHelpFile(BSTR* pBstrHelpFile) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetHelpContext(DWORD* pdwHelpContext) = 0;

 protected:
  ~IErrorInfo() = default;
};
SB_INTERFACE_IID(IErrorInfo, IID_IErrorInfo);

struct ICreateErrorInfo : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetGUID(REFGUID rguid) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetSource(LPOLESTR szSource) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDescription(LPOLESTR szDescription) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetHelpFile(LPOLESTR szHelpFile) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetHelpContext(DWORD dwHelpContext) = 0;

 protected:
  ~ICreateErrorInfo() = default;
};
SB_INTERFACE_IID(ICreateErrorInfo, IID_ICreateErrorInfo);

// An object answers S_OK when the error objects it leaves for calls on
// interface `riid` are meant for the caller, S_FALSE otherwise.
struct ISupportErrorInfo : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID riid) = 0;

 protected:
  ~ISupportErrorInfo() = default;
};
SB_INTERFACE_IID(ISupportErrorInfo, IID_ISupportErrorInfo);

// A new, empty error object; QueryInterface it for IErrorInfo to hand it on.
HRESULT CreateErrorInfo(ICreateErrorInfo** pperrinfo);

// Puts perrinfo (AddRef'ed; null clears) in the calling thread's slot,
// releasing what was there. dwReserved must be 0 (else E_INVALIDARG).
HRESULT SetErrorInfo(ULONG dwReserved, IErrorInfo* perrinfo);

// Takes the calling thread's error object out of its slot (the slot is empty
// afterwards; the caller owns the reference). S_FALSE and null when there is
// none. E_INVALIDARG for a null out pointer or a non-zero dwReserved.
HRESULT GetErrorInfo(ULONG dwReserved, IErrorInfo** pperrinfo);
