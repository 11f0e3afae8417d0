#pragma once
// IDispatch: late-bound calls by member id (DISPID) with variant arguments.
#include "com/unknown.h"
#include "com/variant.h"

struct ITypeInfo;

// {00020400-0000-0000-C000-000000000046}
inline constexpr IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// Kinds of Invoke.
#define DISPATCH_METHOD 0x1
#define DISPATCH_PROPERTYGET 0x2
#define DISPATCH_PROPERTYPUT 0x4
#define DISPATCH_PROPERTYPUTREF 0x8

// Reserved member ids.
#define DISPID_UNKNOWN (-1)
#define DISPID_VALUE 0
#define DISPID_PROPERTYPUT (-3)
#define DISPID_NEWENUM (-4)
#define DISPID_EVALUATE (-5)
#define DISPID_CONSTRUCTOR (-6)
#define DISPID_DESTRUCTOR (-7)
#define DISPID_COLLECT (-8)

// Arguments of one call. rgvarg holds them in reverse order: the last
// argument first. The first cNamedArgs of rgvarg are the named ones, their
// member ids in rgdispidNamedArgs (a property put passes its value as the one
// named argument DISPID_PROPERTYPUT).
struct DISPPARAMS {
  VARIANTARG* rgvarg;
  DISPID* rgdispidNamedArgs;
  UINT cArgs;
  UINT cNamedArgs;
};

// What a server tells about a failure when Invoke answers DISP_E_EXCEPTION.
// The server gives either its own 16-bit error number (wCode, scode 0) or a
// status code (scode, wCode 0). When pfnDeferredFillIn is set the caller calls
// it to fill the texts in before reading them. The caller frees the three
// texts (SysFreeString).
struct EXCEPINFO {
  WORD wCode;
  WORD wReserved;
  BSTR bstrSource;
  BSTR bstrDescription;
  BSTR bstrHelpFile;
  DWORD dwHelpContext;
  PVOID pvReserved;
  HRESULT(STDMETHODCALLTYPE* pfnDeferredFillIn)(EXCEPINFO*);
  SCODE scode;
};
using LPEXCEPINFO = EXCEPINFO*;

struct IDispatch : IUnknown {
  // 1 when type information is available, else 0.
  virtual HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pctinfo) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) = 0;
  // Names to member ids: rgszNames[0] is the member, the rest its parameter
  // names. DISP_E_UNKNOWNNAME with DISPID_UNKNOWN for each unknown name.
  virtual HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                                                  DISPID* rgDispId) = 0;
  // riid is reserved and must be IID_NULL (else DISP_E_UNKNOWNINTERFACE).
  // pVarResult may be null when no result is wanted. On DISP_E_EXCEPTION the
  // server has filled *pExcepInfo (when given); on DISP_E_TYPEMISMATCH and
  // DISP_E_PARAMNOTFOUND *puArgErr is the index in rgvarg of the argument.
  virtual HRESULT STDMETHODCALLTYPE Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                                           DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                                           UINT* puArgErr) = 0;

 protected:
  ~IDispatch() = default;
};
using LPDISPATCH = IDispatch*;
SB_INTERFACE_IID(IDispatch, IID_IDispatch);
