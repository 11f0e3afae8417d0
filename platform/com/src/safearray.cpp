/*
 * Implements arrays as two heap blocks, one for the descriptor and one for the elements.
 * SafeArrayCreate builds both and records the element type ahead of the descriptor; later calls
 * choose how to copy or free an element from that type or from the feature flags. Elements lie
 * with the first index varying fastest, while the descriptor lists its bounds last dimension
 * first, a difference that Bound hides. The array owns its elements, so get, put and copy
 * duplicate texts and variants and add references to objects. Every lock must be given back before
 * SafeArrayDestroy will free the array.
 */
#include "com/safearray.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "com/unknown.h"
#include "variant_types.h"

namespace {

// The descriptor is preceded by the element type, as the platform keeps it
// (FADF_HAVEVARTYPE): a block of [VARTYPE pad][SAFEARRAY + cDims-1 bounds].
constexpr std::size_t kPrefix = 16;

// Meaningful only for a descriptor made by AllocDescriptor, which has the prefix in front. TypeOf
// therefore checks FADF_HAVEVARTYPE before it reads this.
VARTYPE& StoredType(SAFEARRAY* psa) {
  return *reinterpret_cast<VARTYPE*>(reinterpret_cast<char*>(psa) - kPrefix);
}

// Bytes one element takes in the data block. Texts and objects are stored as pointers; 0 stands
// for a type with no size here.
ULONG ElementSize(VARTYPE vt) {
  switch (vt) {
    case VT_I1: case VT_UI1: return 1;
    case VT_I2: case VT_UI2: case VT_BOOL: return 2;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_R4: case VT_ERROR: return 4;
    case VT_I8: case VT_UI8: case VT_R8: case VT_CY: case VT_DATE: return 8;
    case VT_BSTR: case VT_UNKNOWN: case VT_DISPATCH: return sizeof(void*);
    case VT_DECIMAL: return sizeof(DECIMAL);
    case VT_VARIANT: return sizeof(VARIANT);
    default: return 0;
  }
}

// These flags, rather than the type, decide in ClearElements, SafeArrayGetElement and
// SafeArrayPutElement how an element is owned. A type without a flag of its own is treated as
// plain bytes.
USHORT FeaturesFor(VARTYPE vt) {
  USHORT f = FADF_HAVEVARTYPE;
  if (vt == VT_BSTR) f |= FADF_BSTR;
  if (vt == VT_UNKNOWN) f |= FADF_UNKNOWN;
  if (vt == VT_DISPATCH) f |= FADF_DISPATCH;
  if (vt == VT_VARIANT) f |= FADF_VARIANT;
  return f;
}

// Bounds of dimension d, counting from 0 = the first (as created).
const SAFEARRAYBOUND& Bound(const SAFEARRAY* psa, UINT d) { return psa->rgsabound[psa->cDims - 1 - d]; }

// Multiplies the element counts of all dimensions: 3 and 4 give 12, and a dimension of 0 brings
// the product to 0. False when the size would be too large.
bool CountElements(const SAFEARRAY* psa, std::size_t* count) {
  std::size_t n = 1;
  for (UINT d = 0; d < psa->cDims; ++d) {
    std::size_t c = Bound(psa, d).cElements;
    // Divides instead of multiplying so that the test itself cannot overflow. It keeps the size in
    // bytes, not just the count, within half the range of size_t. A count of 0 is skipped because
    // it would be a divisor.
    if (c != 0 && n > static_cast<std::size_t>(-1) / 2 / c / (psa->cbElements ? psa->cbElements : 1)) return false;
    n *= c;
  }
  *count = n;
  return true;
}

SAFEARRAY* AllocDescriptor(UINT cDims) {
  // SAFEARRAY already contains one bound, so only cDims - 1 are added; cDims must be at least 1.
  // calloc leaves the lock count at 0 and the data pointer null.
  std::size_t size = kPrefix + sizeof(SAFEARRAY) + (cDims - 1) * sizeof(SAFEARRAYBOUND);
  char* block = static_cast<char*>(std::calloc(1, size));
  if (block == nullptr) return nullptr;
  SAFEARRAY* psa = reinterpret_cast<SAFEARRAY*>(block + kPrefix);
  psa->cDims = static_cast<USHORT>(cDims);
  return psa;
}

// The allocation starts kPrefix bytes before the descriptor, so that address, not `psa`, is what
// must be freed.
void FreeDescriptor(SAFEARRAY* psa) { std::free(reinterpret_cast<char*>(psa) - kPrefix); }

// Gives up what the elements own but keeps the data block. Slots are left null or VT_EMPTY, so a
// second pass, as when SafeArrayDestroy follows SafeArrayDestroyData, frees nothing twice.
void ClearElements(SAFEARRAY* psa) {
  std::size_t n = 0;
  if (psa->pvData == nullptr || !CountElements(psa, &n)) return;
  if (psa->fFeatures & FADF_VARIANT) {
    auto* v = static_cast<VARIANT*>(psa->pvData);
    for (std::size_t i = 0; i < n; ++i) VariantClear(&v[i]);
  } else if (psa->fFeatures & FADF_BSTR) {
    auto* b = static_cast<BSTR*>(psa->pvData);
    for (std::size_t i = 0; i < n; ++i) {
      SysFreeString(b[i]);
      b[i] = nullptr;
    }
  } else if (psa->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH)) {
    auto* u = static_cast<IUnknown**>(psa->pvData);
    for (std::size_t i = 0; i < n; ++i) {
      if (u[i] != nullptr) u[i]->Release();
      u[i] = nullptr;
    }
  }
}

// Offset of the element at rgIndices, in elements; DISP_E_BADINDEX outside.
HRESULT ElementOffset(const SAFEARRAY* psa, const LONG* rgIndices, std::size_t* offset) {
  // With bounds of 3 elements from 0 and 4 from 1, the indices {2, 3} give 2 * 1 + 2 * 3 = 8: the
  // stride grows from 1 to 3 after the first dimension.
  std::size_t off = 0, stride = 1;
  for (UINT d = 0; d < psa->cDims; ++d) {
    const SAFEARRAYBOUND& b = Bound(psa, d);
    // Worked out in 64 bits, since a large index minus a negative lower bound can exceed a LONG.
    long long rel = static_cast<long long>(rgIndices[d]) - b.lLbound;
    if (rel < 0 || rel >= static_cast<long long>(b.cElements)) return DISP_E_BADINDEX;
    off += static_cast<std::size_t>(rel) * stride;
    stride *= b.cElements;
  }
  *offset = off;
  return S_OK;
}

// Falls back on the feature flags when no type is stored. VT_EMPTY means the type cannot be told,
// which callers turn into E_INVALIDARG.
VARTYPE TypeOf(SAFEARRAY* psa) {
  if (psa->fFeatures & FADF_HAVEVARTYPE) return StoredType(psa);
  if (psa->fFeatures & FADF_VARIANT) return VT_VARIANT;
  if (psa->fFeatures & FADF_BSTR) return VT_BSTR;
  if (psa->fFeatures & FADF_DISPATCH) return VT_DISPATCH;
  if (psa->fFeatures & FADF_UNKNOWN) return VT_UNKNOWN;
  return VT_EMPTY;
}

}  // namespace

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* rgsabound) {
  // The descriptor keeps cDims in 16 bits, hence the upper limit.
  if (cDims == 0 || cDims > 0xFFFF || rgsabound == nullptr || !sb::com::IsArrayElementType(vt)) return nullptr;
  SAFEARRAY* psa = AllocDescriptor(cDims);
  if (psa == nullptr) return nullptr;
  StoredType(psa) = vt;
  psa->fFeatures = FeaturesFor(vt);
  psa->cbElements = ElementSize(vt);
  // Turns the caller's order round: bounds given as {2, 3} are stored as {3, 2}, which is what
  // Bound relies on.
  for (UINT d = 0; d < cDims; ++d) psa->rgsabound[cDims - 1 - d] = rgsabound[d];
  std::size_t n = 0;
  if (!CountElements(psa, &n)) {
    FreeDescriptor(psa);
    return nullptr;
  }
  // Zeroed elements are VT_EMPTY variants, null texts and null objects.
  psa->pvData = std::calloc(n == 0 ? 1 : n, psa->cbElements);
  // An empty array still asks for one element, because calloc may return null for zero and that
  // would look like a failed allocation here.
  if (psa->pvData == nullptr) {
    FreeDescriptor(psa);
    return nullptr;
  }
  return psa;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements) {
  SAFEARRAYBOUND bound{cElements, lLbound};
  return SafeArrayCreate(vt, 1, &bound);
}

// Empties the elements without freeing the data block or the descriptor; both stay until
// SafeArrayDestroy.
HRESULT SafeArrayDestroyData(SAFEARRAY* psa) {
  if (psa == nullptr) return E_INVALIDARG;
  if (psa->cLocks != 0) return DISP_E_ARRAYISLOCKED;
  ClearElements(psa);
  return S_OK;
}

HRESULT SafeArrayDestroy(SAFEARRAY* psa) {
  if (psa == nullptr) return S_OK;
  // Someone may still hold the pointer from SafeArrayAccessData, so nothing is freed while a lock
  // is open. A null array counts as already destroyed.
  if (psa->cLocks != 0) return DISP_E_ARRAYISLOCKED;
  ClearElements(psa);
  std::free(psa->pvData);
  FreeDescriptor(psa);
  return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* psa) { return psa == nullptr ? 0 : psa->cDims; }

UINT SafeArrayGetElemsize(SAFEARRAY* psa) { return psa == nullptr ? 0 : psa->cbElements; }

HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt) {
  if (psa == nullptr || pvt == nullptr) return E_INVALIDARG;
  VARTYPE vt = TypeOf(psa);
  if (vt == VT_EMPTY) return E_INVALIDARG;
  *pvt = vt;
  return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound) {
  if (psa == nullptr || plLbound == nullptr) return E_INVALIDARG;
  // Dimensions are numbered from 1 in this interface and from 0 in Bound.
  if (nDim < 1 || nDim > psa->cDims) return DISP_E_BADINDEX;
  *plLbound = Bound(psa, nDim - 1).lLbound;
  return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound) {
  if (psa == nullptr || plUbound == nullptr) return E_INVALIDARG;
  if (nDim < 1 || nDim > psa->cDims) return DISP_E_BADINDEX;
  // The upper bound is inclusive: 4 elements from 1 end at 4. With no elements it is one below the
  // lower bound, so a loop from lower to upper does not run.
  const SAFEARRAYBOUND& b = Bound(psa, nDim - 1);
  *plUbound = static_cast<LONG>(static_cast<long long>(b.lLbound) + b.cElements - 1);
  return S_OK;
}

// The pointer leads into the array's own data and takes no lock, so it lasts only as long as the
// array does.
HRESULT SafeArrayPtrOfIndex(SAFEARRAY* psa, LONG* rgIndices, void** ppvData) {
  if (psa == nullptr || rgIndices == nullptr || ppvData == nullptr) return E_INVALIDARG;
  std::size_t off = 0;
  HRESULT hr = ElementOffset(psa, rgIndices, &off);
  if (FAILED(hr)) return hr;
  *ppvData = static_cast<char*>(psa->pvData) + off * psa->cbElements;
  return S_OK;
}

HRESULT SafeArrayGetElement(SAFEARRAY* psa, LONG* rgIndices, void* pv) {
  if (pv == nullptr) return E_INVALIDARG;
  void* slot = nullptr;
  HRESULT hr = SafeArrayPtrOfIndex(psa, rgIndices, &slot);
  if (FAILED(hr)) return hr;
  if (psa->fFeatures & FADF_VARIANT) {
    auto* out = static_cast<VARIANT*>(pv);
    // `pv` is treated as uninitialised memory: VariantCopy clears its target first and would
    // otherwise act on stray contents. Whatever the caller had there is not released.
    VariantInit(out);
    return VariantCopy(out, static_cast<VARIANT*>(slot));
  }
  if (psa->fFeatures & FADF_BSTR) {
    BSTR src = *static_cast<BSTR*>(slot);
    BSTR copy = nullptr;
    if (src != nullptr) {
      // Copies by byte length, so embedded nulls and an odd number of bytes are kept. The caller
      // frees the copy.
      copy = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(src), SysStringByteLen(src));
      if (copy == nullptr) return E_OUTOFMEMORY;
    }
    *static_cast<BSTR*>(pv) = copy;
    return S_OK;
  }
  if (psa->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH)) {
    IUnknown* u = *static_cast<IUnknown**>(slot);
    if (u != nullptr) u->AddRef();
    *static_cast<IUnknown**>(pv) = u;
    return S_OK;
  }
  std::memcpy(pv, slot, psa->cbElements);
  return S_OK;
}

// What `pv` means depends on the type: for texts and objects it is the BSTR or interface pointer
// itself, for everything else the address of the value. Null is accepted only for texts and
// objects, where it empties the slot.
HRESULT SafeArrayPutElement(SAFEARRAY* psa, LONG* rgIndices, void* pv) {
  void* slot = nullptr;
  HRESULT hr = SafeArrayPtrOfIndex(psa, rgIndices, &slot);
  if (FAILED(hr)) return hr;
  if (psa->fFeatures & FADF_VARIANT) {
    if (pv == nullptr) return E_INVALIDARG;
    return VariantCopy(static_cast<VARIANT*>(slot), static_cast<const VARIANT*>(pv));
  }
  if (psa->fFeatures & FADF_BSTR) {
    BSTR src = static_cast<BSTR>(pv);
    BSTR copy = nullptr;
    if (src != nullptr) {
      // The copy is made before the old text is freed, so a failed allocation leaves the slot
      // unchanged and storing a slot's own text back into it works.
      copy = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(src), SysStringByteLen(src));
      if (copy == nullptr) return E_OUTOFMEMORY;
    }
    SysFreeString(*static_cast<BSTR*>(slot));
    *static_cast<BSTR*>(slot) = copy;
    return S_OK;
  }
  if (psa->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH)) {
    auto* u = static_cast<IUnknown*>(pv);
    // Counted before the old object is released, otherwise putting back the same object could
    // destroy it in between.
    if (u != nullptr) u->AddRef();
    IUnknown*& held = *static_cast<IUnknown**>(slot);
    if (held != nullptr) held->Release();
    held = u;
    return S_OK;
  }
  if (pv == nullptr) return E_INVALIDARG;
  std::memcpy(slot, pv, psa->cbElements);
  return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* psa) {
  if (psa == nullptr) return E_INVALIDARG;
  // The count has 16 bits; one more would wrap it to 0 and make a locked array look free.
  if (psa->cLocks == 0xFFFF) return E_UNEXPECTED;
  ++psa->cLocks;
  return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* psa) {
  if (psa == nullptr) return E_INVALIDARG;
  if (psa->cLocks == 0) return E_UNEXPECTED;
  --psa->cLocks;
  return S_OK;
}

// The elements lie in one run with the first index varying fastest. Each success needs one
// SafeArrayUnaccessData; a failure takes no lock.
HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData) {
  if (psa == nullptr || ppvData == nullptr) return E_INVALIDARG;
  HRESULT hr = SafeArrayLock(psa);
  if (FAILED(hr)) return hr;
  *ppvData = psa->pvData;
  return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* psa) { return SafeArrayUnlock(psa); }

// Makes an independent array that starts unlocked, whatever locks the source has. A null source is
// not an error and gives a null copy.
HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut) {
  if (ppsaOut == nullptr) return E_INVALIDARG;
  *ppsaOut = nullptr;
  if (psa == nullptr) return S_OK;
  VARTYPE vt = TypeOf(psa);
  if (vt == VT_EMPTY) return E_INVALIDARG;
  SAFEARRAYBOUND bounds[64];
  SAFEARRAYBOUND* b = psa->cDims <= 64 ? bounds : new (std::nothrow) SAFEARRAYBOUND[psa->cDims];
  if (b == nullptr) return E_OUTOFMEMORY;
  // Bound returns the dimensions in creation order, as SafeArrayCreate expects; copying rgsabound
  // directly would swap them.
  for (UINT d = 0; d < psa->cDims; ++d) b[d] = Bound(psa, d);
  SAFEARRAY* copy = SafeArrayCreate(vt, psa->cDims, b);
  if (b != bounds) delete[] b;
  if (copy == nullptr) return E_OUTOFMEMORY;
  std::size_t n = 0;
  CountElements(psa, &n);
  if (vt == VT_VARIANT) {
    auto* from = static_cast<VARIANT*>(psa->pvData);
    auto* to = static_cast<VARIANT*>(copy->pvData);
    for (std::size_t i = 0; i < n; ++i) {
      HRESULT hr = VariantCopy(&to[i], &from[i]);
      if (FAILED(hr)) {
        // Slots not reached yet are still zeroed, so destroying the unfinished copy frees just the
        // elements already duplicated.
        SafeArrayDestroy(copy);
        return hr;
      }
    }
  } else if (vt == VT_BSTR) {
    auto* from = static_cast<BSTR*>(psa->pvData);
    auto* to = static_cast<BSTR*>(copy->pvData);
    for (std::size_t i = 0; i < n; ++i) {
      if (from[i] == nullptr) continue;
      to[i] = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(from[i]), SysStringByteLen(from[i]));
      if (to[i] == nullptr) {
        SafeArrayDestroy(copy);
        return E_OUTOFMEMORY;
      }
    }
  } else if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
    auto* from = static_cast<IUnknown**>(psa->pvData);
    auto* to = static_cast<IUnknown**>(copy->pvData);
    for (std::size_t i = 0; i < n; ++i) {
      // Both arrays share the object itself; only its reference count goes up.
      to[i] = from[i];
      if (to[i] != nullptr) to[i]->AddRef();
    }
  } else if (n != 0) {
    std::memcpy(copy->pvData, psa->pvData, n * psa->cbElements);
  }
  *ppsaOut = copy;
  return S_OK;
}
