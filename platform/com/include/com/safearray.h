#pragma once
// SAFEARRAY: a multi-dimensional array with bounds per dimension, as
// automation passes blocks of cells.
//
// Orders, as the platform's:
//  - SafeArrayCreate takes the bounds with the first (leftmost) dimension
//    first; the descriptor keeps them reversed, so rgsabound[cDims-1] is the
//    first dimension. SafeArrayGetLBound/GetUBound count dimensions from 1 =
//    the first.
//  - Index arrays (GetElement, PutElement, PtrOfIndex) hold one index per
//    dimension in the order the bounds were given: for a block of cells
//    created with {rows, columns}, the index array is {row, column}.
//  - The data is laid out with the first dimension varying fastest (a block
//    of cells is stored column by column).
// Element types: VT_VARIANT, VT_BSTR, VT_UNKNOWN, VT_DISPATCH and the plain
// numeric types, VT_BOOL, VT_ERROR, VT_CY, VT_DATE, VT_DECIMAL.
#include "com/variant.h"

struct SAFEARRAYBOUND {
  ULONG cElements;
  LONG lLbound;
};
using LPSAFEARRAYBOUND = SAFEARRAYBOUND*;

struct SAFEARRAY {
  USHORT cDims;
  USHORT fFeatures;
  ULONG cbElements;
  ULONG cLocks;
  PVOID pvData;
  SAFEARRAYBOUND rgsabound[1];  // cDims entries, last dimension first
};
using LPSAFEARRAY = SAFEARRAY*;

#define FADF_AUTO 0x0001
#define FADF_STATIC 0x0002
#define FADF_EMBEDDED 0x0004
#define FADF_FIXEDSIZE 0x0010
#define FADF_RECORD 0x0020
#define FADF_HAVEIID 0x0040
#define FADF_HAVEVARTYPE 0x0080
#define FADF_BSTR 0x0100
#define FADF_UNKNOWN 0x0200
#define FADF_DISPATCH 0x0400
#define FADF_VARIANT 0x0800
#define FADF_RESERVED 0xF008

// A new array of `cDims` dimensions (1 or more) with zeroed elements (so
// VT_EMPTY variants and null texts). Null for a bad type, no dimensions, a
// size that overflows, or no memory.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* rgsabound);
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements);

// Frees the elements (clearing variants, freeing texts, releasing objects)
// and the array. Null is allowed. DISP_E_ARRAYISLOCKED while locked.
HRESULT SafeArrayDestroy(SAFEARRAY* psa);
// Clears the elements and keeps the array.
HRESULT SafeArrayDestroyData(SAFEARRAY* psa);

UINT SafeArrayGetDim(SAFEARRAY* psa);
UINT SafeArrayGetElemsize(SAFEARRAY* psa);
// The element type; E_INVALIDARG when the array does not know its type.
HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt);

// Bounds of dimension nDim (1 = the first). DISP_E_BADINDEX for a dimension
// the array has not; E_INVALIDARG for null arguments.
HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound);
HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound);

// Copies one element out: a variant by VariantCopy, a text as a new BSTR, an
// object AddRef'ed. DISP_E_BADINDEX for an index outside the bounds.
HRESULT SafeArrayGetElement(SAFEARRAY* psa, LONG* rgIndices, void* pv);
// Copies one element in, freeing the one it replaces. For VT_VARIANT, VT_BSTR
// and object arrays `pv` is the VARIANT*, BSTR (not BSTR*) or interface
// pointer itself, as the platform takes them.
HRESULT SafeArrayPutElement(SAFEARRAY* psa, LONG* rgIndices, void* pv);
HRESULT SafeArrayPtrOfIndex(SAFEARRAY* psa, LONG* rgIndices, void** ppvData);

// Locks the array (it cannot be destroyed while locked) and hands out its data.
HRESULT SafeArrayLock(SAFEARRAY* psa);
HRESULT SafeArrayUnlock(SAFEARRAY* psa);  // E_UNEXPECTED when not locked
HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData);
HRESULT SafeArrayUnaccessData(SAFEARRAY* psa);

// A deep copy (null for a null source, S_OK).
HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut);
