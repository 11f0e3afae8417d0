#pragma once
// The basic COM and automation types with the platform's names.
//
// Texts are wide strings: OLECHAR is wchar_t, four bytes on this platform, so
// a BSTR holds one character per wchar_t (not UTF-16 code units).
// Calls between objects are plain C++ virtual calls; STDMETHODCALLTYPE is
// therefore empty, and an interface is a struct of pure virtual functions.
#include "win/types.h"

using OLECHAR = wchar_t;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
using BSTR = OLECHAR*;
using LPBSTR = BSTR*;

using LCID = DWORD;
using DISPID = LONG;
using MEMBERID = DISPID;
using HREFTYPE = DWORD;
using VARTYPE = USHORT;
using VARIANT_BOOL = SHORT;
using DATE = double;  // days since 30 December 1899; the fraction is the time of day
using FLOAT = float;
using DOUBLE = double;

#define VARIANT_TRUE (static_cast<VARIANT_BOOL>(-1))
#define VARIANT_FALSE (static_cast<VARIANT_BOOL>(0))

#define STDMETHODCALLTYPE
#define STDAPICALLTYPE
#define STDMETHODIMP HRESULT STDMETHODCALLTYPE
#define STDMETHODIMP_(type) type STDMETHODCALLTYPE
#define STDAPI extern "C" HRESULT STDAPICALLTYPE
#define STDMETHOD(method) virtual HRESULT STDMETHODCALLTYPE method
#define STDMETHOD_(type, method) virtual type STDMETHODCALLTYPE method
#define PURE = 0

// Currency: a 64-bit integer scaled by 10 000 (four decimal places).
union CY {
  struct {
    ULONG Lo;
    LONG Hi;
  } s;
  LONGLONG int64;
};
using CURRENCY = CY;

// Decimal: a 96-bit unsigned integer, a power-of-ten scale (0 to 28) and a
// sign byte (DECIMAL_NEG).
struct DECIMAL {
  USHORT wReserved;
  BYTE scale;
  BYTE sign;
  ULONG Hi32;
  ULONGLONG Lo64;
};
#define DECIMAL_NEG (static_cast<BYTE>(0x80))

// 64-bit integer halves as the stream interface passes them.
union LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  LONGLONG QuadPart;
};
union ULARGE_INTEGER {
  struct {
    DWORD LowPart;
    DWORD HighPart;
  } u;
  ULONGLONG QuadPart;
};

// Locale identifiers the automation calls pass. Conversions here always use
// US English rules, whatever LCID is given (see VariantChangeTypeEx).
#define LOCALE_SYSTEM_DEFAULT (static_cast<LCID>(0x0800))
#define LOCALE_USER_DEFAULT (static_cast<LCID>(0x0400))
#define LOCALE_NEUTRAL (static_cast<LCID>(0x0000))
// Language ids (MAKELANGID, LANG_*) are the Windows stand-in's: win/resources.h.
#define SORT_DEFAULT 0x0
#define MAKELCID(lgid, srtid) (static_cast<DWORD>((static_cast<DWORD>(srtid) << 16) | static_cast<DWORD>(lgid)))
