// VARIANTs and EXCEPINFO to and from the wire (see remote_marshal.h).
#include "remote_marshal.h"

#include <cstring>
#include <vector>

#include "base/text.h"
#include "com/remote/wire_codec.h"
#include "com/safearray.h"
#include "remote_connection.h"

namespace sb::com {

namespace {

// Into `out`, keeping its room.
void AssignText(BSTR text, std::string& out) {
  // A null BSTR and an empty one both become empty text. The length comes from SysStringLen and
  // not from a terminator, so embedded null characters travel too.
  AssignUtf8(text ? std::wstring_view(text, SysStringLen(text)) : std::wstring_view(), out);
}

BSTR BstrOf(const std::string& text) {
  // The wide text on its way into the BSTR, kept by the thread: only the
  // BSTR itself is made per text.
  thread_local std::wstring wide;
  AssignWide(text, wide);
  BSTR made = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  // One long text must not hold its memory for the rest of the thread's life, so a buffer with
  // room for more than 65536 characters is swapped for an empty one. After a text of 70000
  // characters the room is given back; after one of 500 it normally stays for the next call.
  // `made` is already a separate copy.
  if (wide.capacity() > (1u << 16)) std::wstring().swap(wide);
  return made;
}

// Sends the bounds and then the items as one flat list in the array's memory order. After a
// failure `out` may be partly filled and is not a usable value.
HRESULT ArrayToWire(SAFEARRAY* array, wire::Value& out, Connection& connection) {
  VARTYPE vt = VT_EMPTY;
  if (!array || FAILED(SafeArrayGetVartype(array, &vt)) || vt != VT_VARIANT) return DISP_E_BADVARTYPE;
  if (array->cDims < 1 || array->cDims > 2) return DISP_E_BADVARTYPE;
  std::size_t count = 1;
  out.dims.clear();
  // The descriptor keeps the bounds last dimension first; the wire first first.
  for (int d = array->cDims - 1; d >= 0; --d) {
    // For 2 rows by 3 columns rgsabound holds {3, 2}; the loop takes d = 1, then d = 0, so dims
    // becomes {2, 3} and count 1 * 2 * 3 = 6.
    out.dims.push_back({array->rgsabound[d].cElements, array->rgsabound[d].lLbound});
    count *= array->rgsabound[d].cElements;
  }
  VARIANT* items = nullptr;
  if (HRESULT hr = SafeArrayAccessData(array, reinterpret_cast<void**>(&items)); FAILED(hr)) return hr;
  // Resized without clearing, so that items left from an earlier message keep their room; ToWire
  // resets each one before filling it.
  out.items.resize(count);
  HRESULT hr = S_OK;
  // Stops at the first item that fails, but still falls through to SafeArrayUnaccessData: an array
  // left locked could not be destroyed by its owner.
  for (std::size_t i = 0; i < count && SUCCEEDED(hr); ++i) hr = ToWire(items[i], out.items[i], connection);
  SafeArrayUnaccessData(array);
  return hr;
}

HRESULT ArrayFromWire(const wire::Value& value, VARIANT& out, Connection& connection) {
  SAFEARRAYBOUND bounds[2];
  for (std::size_t d = 0; d < value.dims.size(); ++d) bounds[d] = {value.dims[d].count, value.dims[d].lower};
  // SafeArrayCreate takes the bounds first dimension first, as the wire has them, so nothing is
  // reversed here and the flat item list fits the new array's memory order.
  SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, static_cast<UINT>(value.dims.size()), bounds);
  if (!array) return E_OUTOFMEMORY;
  VARIANT* items = nullptr;
  HRESULT hr = SafeArrayAccessData(array, reinterpret_cast<void**>(&items));
  for (std::size_t i = 0; i < value.items.size() && SUCCEEDED(hr); ++i)
    hr = FromWire(value.items[i], items[i], connection);
  SafeArrayUnaccessData(array);
  // Destroying the array also clears the items converted so far, releasing their strings and
  // objects. The item that failed and those after it are still VT_EMPTY, because FromWire sets an
  // item's type last.
  if (FAILED(hr)) {
    SafeArrayDestroy(array);
    return hr;
  }
  out.vt = VT_ARRAY | VT_VARIANT;
  out.parray = array;
  return S_OK;
}

}  // namespace

HRESULT ToWire(const VARIANT& value, wire::Value& out, Connection& connection) {
  if (value.vt & VT_BYREF) {
    VARIANT plain;
    VariantInit(&plain);
    // VariantCopyInd follows the reference into a value of our own, which no longer carries
    // VT_BYREF, so the call below goes only one level deeper. That copy is cleared whether or not
    // the conversion worked.
    if (HRESULT hr = VariantCopyInd(&plain, &value); FAILED(hr)) return hr;
    HRESULT hr = ToWire(plain, out, connection);
    VariantClear(&plain);
    return hr;
  }
  // Made over what `out` held: a kept message's texts and lists keep their
  // room, and an array's items are written over the last array's.
  out.vt = value.vt;
  out.integer = 0;
  out.real = 0;
  out.object = {};
  out.text.clear();
  // An array keeps its old dims and items at this point: ArrayToWire clears the first and resizes
  // the second itself.
  if (value.vt != (VT_ARRAY | VT_VARIANT)) {
    out.dims.clear();
    out.items.clear();
  }
  switch (value.vt) {
    case VT_EMPTY: case VT_NULL: return S_OK;
    case VT_I1: out.integer = value.cVal; return S_OK;
    case VT_UI1: out.integer = value.bVal; return S_OK;
    case VT_I2: out.integer = value.iVal; return S_OK;
    case VT_UI2: out.integer = value.uiVal; return S_OK;
    case VT_BOOL: out.integer = value.boolVal; return S_OK;
    case VT_I4: out.integer = value.lVal; return S_OK;
    case VT_UI4: out.integer = value.ulVal; return S_OK;
    case VT_INT: out.integer = value.intVal; return S_OK;
    case VT_UINT: out.integer = value.uintVal; return S_OK;
    case VT_ERROR: out.integer = value.scode; return S_OK;
    case VT_I8: out.integer = value.llVal; return S_OK;
    // Values above the signed range wrap and are restored by the opposite cast in FromWire:
    // 18446744073709551615 travels as -1.
    case VT_UI8: out.integer = static_cast<std::int64_t>(value.ullVal); return S_OK;
    case VT_CY: out.integer = value.cyVal.int64; return S_OK;
    case VT_R4: out.real = value.fltVal; return S_OK;
    case VT_R8: out.real = value.dblVal; return S_OK;
    case VT_DATE: out.real = value.date; return S_OK;
    case VT_BSTR: AssignText(value.bstrVal, out.text); return S_OK;
    case VT_DISPATCH: case VT_UNKNOWN: out.object = connection.Export(value.punkVal); return S_OK;
    case VT_ARRAY | VT_VARIANT: return ArrayToWire(value.parray, out, connection);
    default: return DISP_E_BADVARTYPE;
  }
}

HRESULT FromWire(const wire::Value& value, VARIANT& out, Connection& connection) {
  // `out` is overwritten without being cleared, which is why it must come in empty. Its type is
  // set only after the payload is in place, so a failure below leaves VT_EMPTY and nothing for the
  // caller to free.
  VariantInit(&out);
  switch (value.vt) {
    case VT_EMPTY: case VT_NULL: break;
    case VT_I1: out.cVal = static_cast<CHAR>(value.integer); break;
    case VT_UI1: out.bVal = static_cast<BYTE>(value.integer); break;
    case VT_I2: out.iVal = static_cast<SHORT>(value.integer); break;
    case VT_UI2: out.uiVal = static_cast<USHORT>(value.integer); break;
    // Any nonzero number becomes VARIANT_TRUE (-1), so a peer that sends 1 still yields the value
    // that COM code compares against.
    case VT_BOOL: out.boolVal = value.integer ? VARIANT_TRUE : VARIANT_FALSE; break;
    case VT_I4: out.lVal = static_cast<LONG>(value.integer); break;
    case VT_UI4: out.ulVal = static_cast<ULONG>(value.integer); break;
    case VT_INT: out.intVal = static_cast<INT>(value.integer); break;
    case VT_UINT: out.uintVal = static_cast<UINT>(value.integer); break;
    case VT_ERROR: out.scode = static_cast<SCODE>(value.integer); break;
    case VT_I8: out.llVal = value.integer; break;
    case VT_UI8: out.ullVal = static_cast<ULONGLONG>(value.integer); break;
    case VT_CY: out.cyVal.int64 = value.integer; break;
    case VT_R4: out.fltVal = static_cast<FLOAT>(value.real); break;
    case VT_R8: out.dblVal = value.real; break;
    case VT_DATE: out.date = value.real; break;
    case VT_BSTR:
      // Empty text gives a zero-length BSTR, not a null one, so a null BSTR sent by the peer
      // arrives here as an empty string.
      out.bstrVal = BstrOf(value.text);
      if (!out.bstrVal) return E_OUTOFMEMORY;
      break;
    case VT_DISPATCH: case VT_UNKNOWN: {
      IUnknown* object = nullptr;
      // The reference Import adds passes to `out`, and VariantClear gives it back. The flag
      // matters because punkVal and pdispVal share one slot, which a VT_DISPATCH reader uses as an
      // IDispatch.
      if (HRESULT hr = connection.Import(value.object, value.vt == VT_DISPATCH, &object); FAILED(hr)) return hr;
      out.punkVal = object;
      break;
    }
    // Returns directly because ArrayFromWire sets the type itself once the array is complete.
    case VT_ARRAY | VT_VARIANT: return ArrayFromWire(value, out, connection);
    default: return DISP_E_BADVARTYPE;
  }
  out.vt = value.vt;
  return S_OK;
}

void ToWire(EXCEPINFO& filled, wire::ExcepInfo& out) {
  if (filled.pfnDeferredFillIn) {
    filled.pfnDeferredFillIn(&filled);
    // Reset so that a second conversion of the same structure does not run the callback again. The
    // strings remain the caller's to free.
    filled.pfnDeferredFillIn = nullptr;
  }
  out.wcode = filled.wCode;
  AssignText(filled.bstrSource, out.source);
  AssignText(filled.bstrDescription, out.description);
  AssignText(filled.bstrHelpFile, out.help_file);
  out.help_context = filled.dwHelpContext;
  out.scode = filled.scode;
}

void FromWire(const wire::ExcepInfo& excep, EXCEPINFO& out) {
  // Also leaves the deferred fill-in null: the sender has already run it, and a function address
  // means nothing in another process.
  std::memset(&out, 0, sizeof out);
  out.wCode = excep.wcode;
  // Unlike in a VARIANT, empty text becomes a null BSTR here, the usual EXCEPINFO sign for a field
  // that was not given.
  out.bstrSource = excep.source.empty() ? nullptr : BstrOf(excep.source);
  out.bstrDescription = excep.description.empty() ? nullptr : BstrOf(excep.description);
  out.bstrHelpFile = excep.help_file.empty() ? nullptr : BstrOf(excep.help_file);
  out.dwHelpContext = excep.help_context;
  out.scode = excep.scode;
}

wire::Guid ToWireGuid(REFIID iid) {
  wire::Guid g;
  // Copies the memory layout, not the printed order: on a little-endian machine a Data1 of
  // 0x00020400 goes out as 00 04 02 00. FromWireGuid makes the same copy backwards, so the pair
  // must change together.
  std::memcpy(g.data(), &iid, 16);
  return g;
}

GUID FromWireGuid(const wire::Guid& bytes) {
  GUID g;
  std::memcpy(&g, bytes.data(), 16);
  return g;
}

}  // namespace sb::com
