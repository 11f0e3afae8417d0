#pragma once
// Which VARTYPEs a variant or an array element may have (private to sb_com).
#include "com/variant.h"

namespace sb::com {

// A plain value type a variant holds by value (not VT_VARIANT, no flags).
inline bool IsScalarType(VARTYPE vt) {
  switch (vt) {
    case VT_EMPTY: case VT_NULL: case VT_I2: case VT_I4: case VT_R4: case VT_R8: case VT_CY:
    case VT_DATE: case VT_BSTR: case VT_DISPATCH: case VT_ERROR: case VT_BOOL: case VT_UNKNOWN:
    case VT_DECIMAL: case VT_I1: case VT_UI1: case VT_UI2: case VT_UI4: case VT_I8: case VT_UI8:
    case VT_INT: case VT_UINT:
      return true;
    default:
      return false;
  }
}

// A type an array may hold: the value types but VT_EMPTY and VT_NULL, plus VT_VARIANT.
inline bool IsArrayElementType(VARTYPE vt) {
  return vt == VT_VARIANT || (IsScalarType(vt) && vt != VT_EMPTY && vt != VT_NULL);
}

// Any type a variant may carry, with VT_ARRAY and VT_BYREF.
inline bool IsValidVariantType(VARTYPE vt) {
  VARTYPE base = vt & VT_TYPEMASK;
  VARTYPE flags = vt & ~VT_TYPEMASK;
  if (flags & ~(VT_ARRAY | VT_BYREF)) return false;
  if (flags & VT_ARRAY) return IsArrayElementType(base);
  if (flags & VT_BYREF) return base == VT_VARIANT || (IsScalarType(base) && base != VT_EMPTY && base != VT_NULL);
  return IsScalarType(base);
}

// The by-value variant a by-reference one points at, in *out: a shallow view
// that owns nothing (do not clear it). A by-value source is an error here.
HRESULT Dereference(const VARIANT* src, VARIANT* out);

}  // namespace sb::com
