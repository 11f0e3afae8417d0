#pragma once
// Calling an automation member by its DISPID, as the compiler-support
// wrappers of a type library do: arguments described by a VARTYPE string,
// a result converted to the type asked for, failures raised as _com_error.
//
//   LONG count = 0;
//   _com_dispatch_propget(workbooks, 0x76, VT_I4, &count);
//   IDispatch* sheet = nullptr;
//   _com_dispatch_method(sheets, 0xAA, DISPATCH_PROPERTYGET, VT_DISPATCH, &sheet, L"\x000C", &index);
//   _com_dispatch_propput(font, 0x60, VT_BOOL, VARIANT_TRUE);
//
// pwParamInfo holds one VARTYPE per argument, in the member's declared order.
// The variadic arguments follow it, each passed as C passes it: VT_I1, VT_UI1,
// VT_I2, VT_UI2, VT_BOOL, VT_I4, VT_INT, VT_ERROR as int; VT_UI4 and VT_UINT
// as unsigned; VT_I8 / VT_UI8 as 64-bit integers; VT_R4, VT_R8 and VT_DATE as
// double; VT_CY as CY; VT_BSTR as a real BSTR (SysAllocString, _bstr_t: the
// callee reads its length prefix, so a plain wide literal will not do); VT_DISPATCH and
// VT_UNKNOWN as interface pointers; VT_VARIANT as VARIANT* (the variant is
// passed as it stands, so vtMissing leaves an optional argument out); any
// type with VT_BYREF as a pointer.
//
// The call: an empty object raises E_POINTER before anything is sent; the
// arguments are packed in reverse order; a property put passes its value as
// the named argument DISPID_PROPERTYPUT (a put of an object with
// DISPATCH_PROPERTYPUTREF); Invoke gets IID_NULL and LCID 0; a result variant
// is given only when vtRet is not VT_EMPTY, and the result is converted to
// vtRet into *pvRet (a LONG*, BSTR*, IDispatch** and so on; VARIANT* for
// VT_VARIANT; objects and texts are the caller's to release).
// A failure raises _com_error. When the member answered DISP_E_EXCEPTION,
// the error carries an error object with the server's source, description
// and help, and its code is the server's: 0x80040200 + wCode for an error
// number (0x8004FFFF from 0xFE00 up), otherwise the server's scode.
#include <cstdarg>

#include "com/com_error.h"
#include "com/dispatch.h"

// The call without raising: returns the failure and, for DISP_E_EXCEPTION,
// the error object in *pperrinfo (null otherwise; the caller releases it).
HRESULT _com_invoke_helper(IDispatch* pDispatch, DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void* pvRet,
                           const wchar_t* pwParamInfo, va_list argList, IErrorInfo** pperrinfo);

// Member calls that raise _com_error on failure (and return S_OK otherwise).
HRESULT _com_dispatch_method(IDispatch* pDispatch, DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void* pvRet,
                             const wchar_t* pwParamInfo, ...);
HRESULT _com_dispatch_propget(IDispatch* pDispatch, DISPID dwDispID, VARTYPE vtProp, void* pvProp);
// The value follows vtProp as a variadic argument of that type.
HRESULT _com_dispatch_propput(IDispatch* pDispatch, DISPID dwDispID, VARTYPE vtProp, ...);

// As above but without raising: the failure is returned.
HRESULT _com_dispatch_raw_method(IDispatch* pDispatch, DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void* pvRet,
                                 const wchar_t* pwParamInfo, ...);
HRESULT _com_dispatch_raw_propget(IDispatch* pDispatch, DISPID dwDispID, VARTYPE vtProp, void* pvProp);
HRESULT _com_dispatch_raw_propput(IDispatch* pDispatch, DISPID dwDispID, VARTYPE vtProp, ...);
