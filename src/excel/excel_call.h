#pragma once
// One member call of the spreadsheet by its table entry (excel_members.h).
#include "com/com_error.h"
#include "com/dispatch.h"
#include "excel/excel_members.h"

// Calls `member` on `object` and stores its result, converted to the entry's
// result type, in *result (LONG*, BSTR*, IDispatch**, VARIANT*; null when
// the entry asks none; texts and objects are the caller's to release). The
// arguments follow in declared order as _com_dispatch_method takes them
// (VARIANT* for VT_VARIANT, VARIANT_TRUE as int for VT_BOOL, a real BSTR for
// VT_BSTR). They are packed in reverse order, a put passes its value as the
// named argument DISPID_PROPERTYPUT, and Invoke gets IID_NULL and locale 0.
//
// Raises _com_error on failure: E_POINTER, before anything is sent, for a
// null object; for an automation exception the error carries the server's
// source and description, and its code is 0x80040200 + the server's error
// number (0x8004FFFF from 0xFE00 up) or else the server's scode; any other
// failure carries the call's HRESULT. Nothing is retried.
void CallMember(IDispatch* object, const ExcelMember& member, void* result, ...);
