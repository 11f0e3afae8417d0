/*
 * Makes late-bound IDispatch calls from C-style variadic arguments. _com_invoke_helper does the
 * work for all entry points: it reads the arguments by a string of type codes, calls Invoke,
 * converts the result and turns exception details into an error object. The raw functions return
 * the failure code and put any error object on the thread, while the others raise the failure
 * through _com_raise_error. Property gets and puts are thin layers over the same path.
 */
#include "com/dispatch_call.h"

#include <cstring>
#include <cwchar>
#include <vector>

#include "com/error_info.h"

namespace {

// Reads one variadic argument of type `vt` into a variant that does not own
// what it points at (texts and objects stay the caller's).
HRESULT ReadArgument(VARTYPE vt, va_list& args, VARIANT* out) {
  // The list is taken by reference, so each call moves the caller's list on by one argument.
  VariantInit(out);
  out->vt = vt;
  // Tested before VT_ARRAY, so a type with both flags is read as a plain pointer.
  if (vt & VT_BYREF) {
    out->byref = va_arg(args, void*);
    return S_OK;
  }
  if (vt & VT_ARRAY) {
    out->parray = va_arg(args, SAFEARRAY*);
    return S_OK;
  }
  switch (vt) {
    // Small integers travel through `...` as int, and float as double, so they must be read in the
    // wider type and narrowed.
    case VT_I1: out->cVal = static_cast<CHAR>(va_arg(args, int)); break;
    case VT_UI1: out->bVal = static_cast<BYTE>(va_arg(args, int)); break;
    case VT_I2: out->iVal = static_cast<SHORT>(va_arg(args, int)); break;
    case VT_UI2: out->uiVal = static_cast<USHORT>(va_arg(args, int)); break;
    // Any nonzero int becomes VARIANT_TRUE, which is -1 and not 1.
    case VT_BOOL: out->boolVal = va_arg(args, int) ? VARIANT_TRUE : VARIANT_FALSE; break;
    case VT_I4: case VT_INT: out->lVal = va_arg(args, int); break;
    case VT_ERROR: out->scode = va_arg(args, int); break;
    case VT_UI4: case VT_UINT: out->ulVal = va_arg(args, unsigned); break;
    case VT_I8: out->llVal = va_arg(args, long long); break;
    case VT_UI8: out->ullVal = va_arg(args, unsigned long long); break;
    case VT_R4: out->fltVal = static_cast<float>(va_arg(args, double)); break;
    case VT_R8: case VT_DATE: out->dblVal = va_arg(args, double); break;
    case VT_CY: out->cyVal = va_arg(args, CY); break;
    case VT_BSTR: out->bstrVal = va_arg(args, BSTR); break;
    case VT_DISPATCH: case VT_UNKNOWN: out->punkVal = va_arg(args, IUnknown*); break;
    case VT_VARIANT: {
      // Passed as it stands: the callee sees the caller's variant.
      const VARIANT* v = va_arg(args, VARIANT*);
      if (v == nullptr) return E_INVALIDARG;
      *out = *v;
      break;
    }
    default:
      // The size of an unknown type is unknown too, so the arguments after it could not be read.
      return DISP_E_BADVARTYPE;
  }
  return S_OK;
}

// Stores the result, converted to vtRet, where pvRet points.
HRESULT StoreResult(VARIANT* result, VARTYPE vtRet, void* pvRet) {
  if (vtRet == VT_VARIANT) {
    auto* out = static_cast<VARIANT*>(pvRet);
    // The target is cleared first, so it must be an initialised variant.
    VariantClear(out);
    *out = *result;  // handed over whole
    // Emptied so that the caller's later VariantClear does not free what was just handed over.
    VariantInit(result);
    return S_OK;
  }
  // Converts in place; the cases below then copy by size, since signed and unsigned types of one
  // width share storage in the variant.
  HRESULT hr = VariantChangeType(result, result, 0, vtRet);
  if (FAILED(hr)) return hr;
  switch (vtRet) {
    case VT_I1: case VT_UI1: *static_cast<BYTE*>(pvRet) = result->bVal; break;
    case VT_I2: case VT_UI2: case VT_BOOL: *static_cast<SHORT*>(pvRet) = result->iVal; break;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_ERROR: *static_cast<LONG*>(pvRet) = result->lVal; break;
    case VT_I8: case VT_UI8: case VT_CY: *static_cast<LONGLONG*>(pvRet) = result->llVal; break;
    case VT_R4: *static_cast<float*>(pvRet) = result->fltVal; break;
    case VT_R8: case VT_DATE: *static_cast<double*>(pvRet) = result->dblVal; break;
    case VT_DECIMAL: *static_cast<DECIMAL*>(pvRet) = result->decVal; break;
    case VT_BSTR: case VT_DISPATCH: case VT_UNKNOWN:
      // Ownership moves to the caller.
      *static_cast<void**>(pvRet) = result->byref;
      VariantInit(result);
      break;
    default:
      return DISP_E_BADVARTYPE;
  }
  return S_OK;
}

// An error object with the exception's texts; the code the error carries.
HRESULT FromException(EXCEPINFO& excep, IErrorInfo** pperrinfo) {
  // The callee may delay filling in the details, so this runs before any field is read.
  if (excep.pfnDeferredFillIn != nullptr) excep.pfnDeferredFillIn(&excep);
  // A nonzero wCode wins, then a failing scode. If both are 0, the result is DISP_E_EXCEPTION, so
  // the code is a failure even when the callee gave none.
  HRESULT code = excep.wCode != 0 ? _com_error::WCodeToHRESULT(excep.wCode)
                 : FAILED(excep.scode) ? excep.scode
                                       : DISP_E_EXCEPTION;
  ICreateErrorInfo* create = nullptr;
  if (pperrinfo != nullptr && SUCCEEDED(CreateErrorInfo(&create))) {
    create->SetSource(excep.bstrSource);
    create->SetDescription(excep.bstrDescription);
    create->SetHelpFile(excep.bstrHelpFile);
    create->SetHelpContext(excep.dwHelpContext);
    // The caller's reference comes from this call; the creation reference is dropped next.
    create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(pperrinfo));
    create->Release();
  }
  // Invoke leaves these strings to its caller, so they are freed whether or not an error object
  // was wanted.
  SysFreeString(excep.bstrSource);
  SysFreeString(excep.bstrDescription);
  SysFreeString(excep.bstrHelpFile);
  return code;
}

[[noreturn]] void Raise(HRESULT hr, IErrorInfo* info) { _com_raise_error(hr, info); }

}  // namespace

HRESULT _com_invoke_helper(IDispatch* pDispatch, DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void* pvRet,
                           const wchar_t* pwParamInfo, va_list argList, IErrorInfo** pperrinfo) {
  if (pperrinfo != nullptr) *pperrinfo = nullptr;
  if (pDispatch == nullptr) return E_POINTER;
  // Only VT_EMPTY, meaning no result is wanted, allows a null pvRet.
  if (vtRet != VT_EMPTY && pvRet == nullptr) return E_INVALIDARG;
  // Each character is the type code of one argument and a zero ends the string. L"\x0003\x0008"
  // means VT_I4 then VT_BSTR: the int goes to args[1] and the string to args[0].
  std::size_t count = pwParamInfo ? std::wcslen(pwParamInfo) : 0;
  std::vector<VARIANT> args(count);
  va_list list;
  // Reads from a copy, so the caller's own list is not moved.
  va_copy(list, argList);
  // rgvarg holds the last argument first.
  for (std::size_t i = 0; i < count; ++i) {
    HRESULT hr = ReadArgument(static_cast<VARTYPE>(pwParamInfo[i]), list, &args[count - 1 - i]);
    if (FAILED(hr)) {
      va_end(list);
      return hr;
    }
  }
  // The variants in `args` only borrow the caller's values and are therefore not cleared on any
  // path.
  va_end(list);

  DISPPARAMS params{count ? args.data() : nullptr, nullptr, static_cast<UINT>(count), 0};
  DISPID putId = DISPID_PROPERTYPUT;
  if (wFlags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
    if (count == 0) return E_INVALIDARG;
    // The value is the last argument: rgvarg[0], named DISPID_PROPERTYPUT.
    params.rgdispidNamedArgs = &putId;
    params.cNamedArgs = 1;
    // Taken from the variant rather than the type string, so an object inside a VT_VARIANT
    // argument is recognised as well.
    VARTYPE valueType = args[0].vt;
    // Assigning an object is sent as a put by reference, with the other flags kept.
    if ((wFlags & DISPATCH_PROPERTYPUT) && (valueType == VT_DISPATCH || valueType == VT_UNKNOWN))
      wFlags = static_cast<WORD>((wFlags & ~DISPATCH_PROPERTYPUT) | DISPATCH_PROPERTYPUTREF);
  }

  VARIANT result;
  VariantInit(&result);
  EXCEPINFO excep;
  std::memset(&excep, 0, sizeof excep);
  UINT argErr = 0;
  HRESULT hr = pDispatch->Invoke(dwDispID, IID_NULL, 0, wFlags, &params, vtRet != VT_EMPTY ? &result : nullptr,
                                 &excep, &argErr);
  // Only this code says that `excep` was filled in; other failures are returned as they are.
  if (hr == DISP_E_EXCEPTION) {
    VariantClear(&result);
    return FromException(excep, pperrinfo);
  }
  if (FAILED(hr)) {
    VariantClear(&result);
    return hr;
  }
  if (vtRet != VT_EMPTY) {
    HRESULT stored = StoreResult(&result, vtRet, pvRet);
    // Frees what StoreResult did not hand over; after a hand-over the variant is empty and this
    // does nothing.
    VariantClear(&result);
    if (FAILED(stored)) return stored;
  }
  // Other success codes from Invoke, such as S_FALSE, are reported as S_OK.
  return S_OK;
}

HRESULT _com_dispatch_raw_method(IDispatch* pDispatch, DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void* pvRet,
                                 const wchar_t* pwParamInfo, ...) {
  va_list args;
  va_start(args, pwParamInfo);
  IErrorInfo* info = nullptr;
  HRESULT hr = _com_invoke_helper(pDispatch, dwDispID, wFlags, vtRet, pvRet, pwParamInfo, args, &info);
  va_end(args);
  // Set only after an exception from the callee; after other failures the thread's error object is
  // left alone.
  if (info != nullptr) {
    // The raw form hands the error object to the thread, as a server would.
    SetErrorInfo(0, info);
    // SetErrorInfo holds its own reference, so this one is given up.
    info->Release();
  }
  return hr;
}

HRESULT _com_dispatch_method(IDispatch* pDispatch, DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void* pvRet,
                             const wchar_t* pwParamInfo, ...) {
  va_list args;
  va_start(args, pwParamInfo);
  IErrorInfo* info = nullptr;
  HRESULT hr = _com_invoke_helper(pDispatch, dwDispID, wFlags, vtRet, pvRet, pwParamInfo, args, &info);
  va_end(args);
  // Raise does not return, so va_end has to come before it.
  if (FAILED(hr)) Raise(hr, info);
  return S_OK;
}

HRESULT _com_dispatch_propget(IDispatch* pDispatch, DISPID dwDispID, VARTYPE vtProp, void* pvProp) {
  // A null type string means no arguments.
  return _com_dispatch_method(pDispatch, dwDispID, DISPATCH_PROPERTYGET, vtProp, pvProp, nullptr);
}

HRESULT _com_dispatch_raw_propget(IDispatch* pDispatch, DISPID dwDispID, VARTYPE vtProp, void* pvProp) {
  return _com_dispatch_raw_method(pDispatch, dwDispID, DISPATCH_PROPERTYGET, vtProp, pvProp, nullptr);
}

namespace {
HRESULT PropPut(IDispatch* pDispatch, DISPID dwDispID, VARTYPE vtProp, va_list args, IErrorInfo** info) {
  // Builds a type string for a single value: VT_I4 gives {3, 0}. The helper names that value
  // DISPID_PROPERTYPUT and switches to a put by reference if it is an object.
  const wchar_t paramInfo[2] = {static_cast<wchar_t>(vtProp), L'\0'};
  return _com_invoke_helper(pDispatch, dwDispID, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, paramInfo, args, info);
}
}  // namespace

HRESULT _com_dispatch_propput(IDispatch* pDispatch, DISPID dwDispID, VARTYPE vtProp, ...) {
  va_list args;
  va_start(args, vtProp);
  IErrorInfo* info = nullptr;
  HRESULT hr = PropPut(pDispatch, dwDispID, vtProp, args, &info);
  va_end(args);
  // The variant that raises: a return from here means success.
  if (FAILED(hr)) Raise(hr, info);
  return S_OK;
}

HRESULT _com_dispatch_raw_propput(IDispatch* pDispatch, DISPID dwDispID, VARTYPE vtProp, ...) {
  va_list args;
  va_start(args, vtProp);
  IErrorInfo* info = nullptr;
  HRESULT hr = PropPut(pDispatch, dwDispID, vtProp, args, &info);
  va_end(args);
  // Same hand-over to the thread as in _com_dispatch_raw_method; the code is returned to the
  // caller in either case.
  if (info != nullptr) {
    SetErrorInfo(0, info);
    info->Release();
  }
  return hr;
}
