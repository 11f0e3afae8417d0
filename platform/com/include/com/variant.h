#pragma once
// VARIANT: a typed value as automation passes it, with the platform's
// VARTYPE numbers.
//
// Layout differs from the platform's in one way no caller can see: the
// DECIMAL is a member of the value union rather than overlaying the type
// field, so `vt` is always the first member.
#include "com/bstr.h"
#include "com/hresult.h"

struct IUnknown;
struct IDispatch;
struct SAFEARRAY;

enum VARENUM : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_CY = 6,
  VT_DATE = 7,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_DECIMAL = 14,
  VT_I1 = 16,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_I8 = 20,
  VT_UI8 = 21,
  VT_INT = 22,
  VT_UINT = 23,
  VT_VOID = 24,
  VT_HRESULT = 25,
  VT_PTR = 26,
  VT_SAFEARRAY = 27,
  VT_CARRAY = 28,
  VT_USERDEFINED = 29,
  VT_LPSTR = 30,
  VT_LPWSTR = 31,
  VT_RECORD = 36,
  VT_VECTOR = 0x1000,
  VT_ARRAY = 0x2000,
  VT_BYREF = 0x4000,
  VT_RESERVED = 0x8000,
  VT_ILLEGAL = 0xFFFF,
  VT_ILLEGALMASKED = 0x0FFF,
  VT_TYPEMASK = 0x0FFF,
};

struct VARIANT;
using VARIANTARG = VARIANT;
using LPVARIANT = VARIANT*;
using LPVARIANTARG = VARIANT*;

struct VARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    LONGLONG llVal;
    LONG lVal;
    BYTE bVal;
    SHORT iVal;
    FLOAT fltVal;
    DOUBLE dblVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    CY cyVal;
    DATE date;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    SAFEARRAY* parray;
    BYTE* pbVal;
    SHORT* piVal;
    LONG* plVal;
    LONGLONG* pllVal;
    FLOAT* pfltVal;
    DOUBLE* pdblVal;
    VARIANT_BOOL* pboolVal;
    SCODE* pscode;
    CY* pcyVal;
    DATE* pdate;
    BSTR* pbstrVal;
    IUnknown** ppunkVal;
    IDispatch** ppdispVal;
    SAFEARRAY** pparray;
    VARIANT* pvarVal;
    PVOID byref;
    CHAR cVal;
    USHORT uiVal;
    ULONG ulVal;
    ULONGLONG ullVal;
    INT intVal;
    UINT uintVal;
    DECIMAL* pdecVal;
    CHAR* pcVal;
    USHORT* puiVal;
    ULONG* pulVal;
    ULONGLONG* pullVal;
    INT* pintVal;
    UINT* puintVal;
    DECIMAL decVal;
  };
};

// Accessors the platform's code uses.
#define V_VT(v) ((v)->vt)
#define V_ISBYREF(v) (V_VT(v) & VT_BYREF)
#define V_ISARRAY(v) (V_VT(v) & VT_ARRAY)
#define V_I1(v) ((v)->cVal)
#define V_UI1(v) ((v)->bVal)
#define V_I2(v) ((v)->iVal)
#define V_UI2(v) ((v)->uiVal)
#define V_I4(v) ((v)->lVal)
#define V_UI4(v) ((v)->ulVal)
#define V_I8(v) ((v)->llVal)
#define V_UI8(v) ((v)->ullVal)
#define V_INT(v) ((v)->intVal)
#define V_UINT(v) ((v)->uintVal)
#define V_R4(v) ((v)->fltVal)
#define V_R8(v) ((v)->dblVal)
#define V_CY(v) ((v)->cyVal)
#define V_DATE(v) ((v)->date)
#define V_BSTR(v) ((v)->bstrVal)
#define V_DISPATCH(v) ((v)->pdispVal)
#define V_UNKNOWN(v) ((v)->punkVal)
#define V_ERROR(v) ((v)->scode)
#define V_BOOL(v) ((v)->boolVal)
#define V_ARRAY(v) ((v)->parray)
#define V_DECIMAL(v) ((v)->decVal)
#define V_VARIANTREF(v) ((v)->pvarVal)
#define V_BYREF(v) ((v)->byref)

// Makes the variant VT_EMPTY without looking at what it held.
void VariantInit(VARIANTARG* pvarg);

// Frees what the variant owns (text, array, object reference) and makes it
// VT_EMPTY. A by-reference variant owns nothing. DISP_E_BADVARTYPE for a
// type no variant can hold and DISP_E_ARRAYISLOCKED for a locked array (the
// variant is left as it was in both cases); E_INVALIDARG for null.
HRESULT VariantClear(VARIANTARG* pvarg);

// Clears *pvargDest, then makes it a deep copy of *pvargSrc: texts and arrays
// copied, objects AddRef'ed; a by-reference variant is copied as the same
// reference. Copying a variant onto itself does nothing. E_OUTOFMEMORY or
// DISP_E_BADVARTYPE leave the destination VT_EMPTY.
HRESULT VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc);

// As VariantCopy, but a by-reference source is copied as the value it points
// at (a VT_VARIANT|VT_BYREF source as the variant it points at).
HRESULT VariantCopyInd(VARIANT* pvarDest, const VARIANTARG* pvargSrc);

// Flags of VariantChangeType.
#define VARIANT_NOVALUEPROP 0x01
#define VARIANT_ALPHABOOL 0x02
#define VARIANT_NOUSEROVERRIDE 0x04
#define VARIANT_CALENDAR_HIJRI 0x08
#define VARIANT_LOCALBOOL 0x10

// Converts *pvarSrc to type `vt` into *pvargDest (the two may be the same
// variant; the destination is only changed on success).
//
// Texts are written and read with US English rules whatever `lcid` says:
//   numbers: up to 15 significant digits for VT_R8 and 7 for VT_R4, in
//     exponent form from 1E+15 (VT_R8) and below 1E-04 ("1E+21", "1E-05");
//   currency: up to four decimals without trailing zeros ("1.5");
//   dates: "M/d/yyyy h:mm:ss AM"; only the date when the time is midnight,
//     only the time when the day is 30 December 1899 (so 0 is "12:00:00 AM");
//   booleans: "-1" and "0", or "True" and "False" with VARIANT_ALPHABOOL;
//   empty: "".
// Text to numbers accepts leading and trailing blanks, a sign, thousands
// separators, a decimal point, an exponent and &H / &O prefixes; text to
// boolean accepts "True"/"False" in any case or a number.
// Between numbers: fractions are rounded half to even; a value outside the
// target's range fails with DISP_E_OVERFLOW. Booleans are -1 and 0.
// Refusals: DISP_E_TYPEMISMATCH for VT_NULL, VT_ERROR, VT_DISPATCH and
// VT_UNKNOWN to anything but their own type (objects are not asked for a
// default value), and for text that is not a number, a date or a boolean as
// asked; DISP_E_BADVARTYPE for a target type no variant holds.
// VT_DISPATCH and VT_UNKNOWN convert into each other by QueryInterface, and
// VT_EMPTY converts to either as a null pointer.
HRESULT VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, USHORT wFlags, VARTYPE vt);
HRESULT VariantChangeTypeEx(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, LCID lcid, USHORT wFlags,
                            VARTYPE vt);
