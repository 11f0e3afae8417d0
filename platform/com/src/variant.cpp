/*
 * Initialises, clears, copies and dereferences VARIANTs, with the type tag deciding who owns the
 * payload. A by-value BSTR, array or interface pointer belongs to its variant, while a VT_BYREF
 * one points at storage held elsewhere and is never freed here. CopyValue duplicates owned
 * payloads into a destination that has already been cleared. Dereference gives only a borrowed
 * view, which VariantCopyInd turns into an owned copy.
 */
#include "com/variant.h"

#include <cstring>

#include "com/safearray.h"
#include "com/unknown.h"
#include "variant_types.h"

using sb::com::IsValidVariantType;

void VariantInit(VARIANTARG* pvarg) {
  if (pvarg == nullptr) return;
  std::memset(static_cast<void*>(pvarg), 0, sizeof(VARIANT));
  pvarg->vt = VT_EMPTY;
}

// The tag picks what gets freed, so the variant must have been initialised: leftover stack bytes
// in vt could send a stray pointer to one of the release calls.
HRESULT VariantClear(VARIANTARG* pvarg) {
  if (pvarg == nullptr) return E_INVALIDARG;
  if (!IsValidVariantType(pvarg->vt)) return DISP_E_BADVARTYPE;
  if (!(pvarg->vt & VT_BYREF)) {
    if (pvarg->vt & VT_ARRAY) {
      HRESULT hr = SafeArrayDestroy(pvarg->parray);
      // Returning before VariantInit leaves the variant still holding its array.
      if (FAILED(hr)) return hr;
    } else if (pvarg->vt == VT_BSTR) {
      SysFreeString(pvarg->bstrVal);
    } else if (pvarg->vt == VT_UNKNOWN || pvarg->vt == VT_DISPATCH) {
      // IDispatch derives from IUnknown, so both release through punkVal.
      if (pvarg->punkVal != nullptr) pvarg->punkVal->Release();
    }
  }
  VariantInit(pvarg);
  return S_OK;
}

namespace {

// Fills *dest (already cleared) with a deep copy of the by-value *src.
HRESULT CopyValue(VARIANT* dest, const VARIANT* src) {
  // The bitwise copy is enough for scalars and references. Owned payloads are replaced below, and
  // *dest is written last, so a failure leaves it untouched.
  VARIANT copy = *src;
  if (src->vt & VT_BYREF) {
    // A reference stays the same reference.
  } else if (src->vt & VT_ARRAY) {
    copy.parray = nullptr;
    HRESULT hr = SafeArrayCopy(src->parray, &copy.parray);
    if (FAILED(hr)) return hr;
  } else if (src->vt == VT_BSTR) {
    if (src->bstrVal != nullptr) {
      // Copying by byte length keeps embedded nulls and an odd trailing byte.
      copy.bstrVal = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(src->bstrVal), SysStringByteLen(src->bstrVal));
      if (copy.bstrVal == nullptr) return E_OUTOFMEMORY;
    }
  } else if (src->vt == VT_UNKNOWN || src->vt == VT_DISPATCH) {
    if (src->punkVal != nullptr) src->punkVal->AddRef();
  }
  *dest = copy;
  return S_OK;
}

}  // namespace

namespace sb::com {

// Strips one level of reference: VT_BYREF|VT_I4 becomes VT_I4 with the pointed-at number. Strings,
// arrays and objects are neither duplicated nor AddRef'd, so the caller must not clear *out.
HRESULT Dereference(const VARIANT* src, VARIANT* out) {
  VariantInit(out);
  VARTYPE base = src->vt & ~VT_BYREF;
  if (src->byref == nullptr) return E_INVALIDARG;
  if (base == VT_VARIANT) {
    const VARIANT* inner = src->pvarVal;
    // A reference to a reference is not a value the platform accepts either.
    if (inner->vt & VT_BYREF) return E_INVALIDARG;
    *out = *inner;
    return S_OK;
  }
  out->vt = base;
  if (base & VT_ARRAY) {
    out->parray = *src->pparray;
    return S_OK;
  }
  switch (base) {
    case VT_I1: case VT_UI1: out->bVal = *src->pbVal; break;
    case VT_I2: case VT_UI2: case VT_BOOL: out->iVal = *src->piVal; break;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_ERROR: out->lVal = *src->plVal; break;
    case VT_I8: case VT_UI8: case VT_CY: out->llVal = *src->pllVal; break;
    case VT_R4: out->fltVal = *src->pfltVal; break;
    case VT_R8: case VT_DATE: out->dblVal = *src->pdblVal; break;
    case VT_BSTR: out->bstrVal = *src->pbstrVal; break;
    case VT_UNKNOWN: case VT_DISPATCH: out->punkVal = *src->ppunkVal; break;
    case VT_DECIMAL: out->decVal = *src->pdecVal; break;
    default: return DISP_E_BADVARTYPE;
  }
  return S_OK;
}

}  // namespace sb::com

HRESULT VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc) {
  if (pvargDest == nullptr || pvargSrc == nullptr) return E_INVALIDARG;
  // Clearing first would destroy the source when both are the same variant.
  if (pvargDest == pvargSrc) return S_OK;
  // Checked before the clear, so a bad source type leaves the destination intact. A later
  // CopyValue failure leaves it empty.
  if (!IsValidVariantType(pvargSrc->vt)) return DISP_E_BADVARTYPE;
  HRESULT hr = VariantClear(pvargDest);
  if (FAILED(hr)) return hr;
  return CopyValue(pvargDest, pvargSrc);
}

HRESULT VariantCopyInd(VARIANT* pvarDest, const VARIANTARG* pvargSrc) {
  if (pvarDest == nullptr || pvargSrc == nullptr) return E_INVALIDARG;
  if (!IsValidVariantType(pvargSrc->vt)) return DISP_E_BADVARTYPE;
  if (!(pvargSrc->vt & VT_BYREF)) return VariantCopy(pvarDest, pvargSrc);
  VARIANT value;
  HRESULT hr = sb::com::Dereference(pvargSrc, &value);
  if (FAILED(hr)) return hr;
  // The destination may be what the reference points at: copy before clearing.
  VARIANT copy;
  VariantInit(&copy);
  hr = CopyValue(&copy, &value);
  if (FAILED(hr)) return hr;
  hr = VariantClear(pvarDest);
  if (FAILED(hr)) {
    // The copy was never handed over, so its resources are released here.
    VariantClear(&copy);
    return hr;
  }
  *pvarDest = copy;
  return S_OK;
}
