/*
 * Checks arrays that carry their own bounds and element type, as they pass between COM callers.
 * The first test builds a block of cells, fills and reads it by index, then looks at the memory
 * directly and copies it; the second follows who owns the objects and texts stored as elements.
 * Elements are copied on the way in and on the way out, so each side frees its own.
 */
#include "com/safearray.h"

#include <gtest/gtest.h>

#include "counting_object.h"

namespace {

// The caller owns the text and must end it with VariantClear.
VARIANT Text(const wchar_t* s) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(s);
  return v;
}

TEST(SafeArray, BlockOfCellsHasRowsFirstAndIsStoredColumnByColumn) {
  // 3 rows by 2 columns, 1-based, as a worksheet block.
  SAFEARRAYBOUND bounds[2] = {{3, 1}, {2, 1}};
  // Each bound is a count and a lowest index, so {3, 1} means rows 1 to 3: the upper bound is 1 +
  // 3 - 1.
  SAFEARRAY* block = SafeArrayCreate(VT_VARIANT, 2, bounds);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(SafeArrayGetDim(block), 2u);
  EXPECT_EQ(SafeArrayGetElemsize(block), sizeof(VARIANT));
  VARTYPE vt = 0;
  EXPECT_EQ(SafeArrayGetVartype(block, &vt), S_OK);
  EXPECT_EQ(vt, VT_VARIANT);
  LONG lo = 0, hi = 0;
  ASSERT_EQ(SafeArrayGetLBound(block, 1, &lo), S_OK);
  ASSERT_EQ(SafeArrayGetUBound(block, 1, &hi), S_OK);
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 3) << "dimension 1 is the rows";
  ASSERT_EQ(SafeArrayGetUBound(block, 2, &hi), S_OK);
  EXPECT_EQ(hi, 2);
  // Dimensions are numbered from 1, so with two of them both 3 and 0 are out of range.
  EXPECT_EQ(SafeArrayGetUBound(block, 3, &hi), DISP_E_BADINDEX);
  EXPECT_EQ(SafeArrayGetLBound(block, 0, &lo), DISP_E_BADINDEX);

  for (LONG row = 1; row <= 3; ++row) {
    for (LONG col = 1; col <= 2; ++col) {
      wchar_t cell[8];
      swprintf(cell, 8, L"R%dC%d", row, col);
      VARIANT v = Text(cell);
      LONG index[2] = {row, col};
      ASSERT_EQ(SafeArrayPutElement(block, index, &v), S_OK);
      // The array has its own copy by now; without this, each round would leak a text.
      VariantClear(&v);
    }
  }
  LONG outside[2] = {4, 1};
  VARIANT v = Text(L"x");
  EXPECT_EQ(SafeArrayPutElement(block, outside, &v), DISP_E_BADINDEX);
  EXPECT_EQ(SafeArrayGetElement(block, outside, &v), DISP_E_BADINDEX);
  VariantClear(&v);

  LONG index[2] = {3, 1};
  VARIANT got;
  ASSERT_EQ(SafeArrayGetElement(block, index, &got), S_OK);
  EXPECT_STREQ(got.bstrVal, L"R3C1");
  VariantClear(&got);

  void* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(block, &data), S_OK);
  auto* cells = static_cast<VARIANT*>(data);
  // With 3 rows, a cell's place is (row - 1) + (col - 1) * 3: R2C1 is at 1 and R1C2 at 3.
  EXPECT_STREQ(cells[1].bstrVal, L"R2C1") << "the first dimension varies fastest";
  EXPECT_STREQ(cells[3].bstrVal, L"R1C2");
  // Direct access locks the array, so it cannot be destroyed while data points into it. The
  // refusal leaves it intact for the steps below.
  EXPECT_EQ(SafeArrayDestroy(block), DISP_E_ARRAYISLOCKED);
  ASSERT_EQ(SafeArrayUnaccessData(block), S_OK);
  // The lock is already gone, and an unlock without one is an error.
  EXPECT_EQ(SafeArrayUnaccessData(block), E_UNEXPECTED);

  SAFEARRAY* copy = nullptr;
  ASSERT_EQ(SafeArrayCopy(block, &copy), S_OK);
  EXPECT_EQ(SafeArrayDestroy(block), S_OK);
  LONG first[2] = {1, 2};
  ASSERT_EQ(SafeArrayGetElement(copy, first, &got), S_OK);
  EXPECT_STREQ(got.bstrVal, L"R1C2") << "the copy is deep: it outlives the original";
  VariantClear(&got);
  EXPECT_EQ(SafeArrayDestroy(copy), S_OK);
}

TEST(SafeArray, ObjectAndTextElementsAreOwned) {
  comtest::CountingObject object;
  SAFEARRAY* objects = SafeArrayCreateVector(VT_DISPATCH, 0, 2);
  // Only element 1 is set; element 0 stays null, and copying and destroying have to cope with it.
  LONG i = 1;
  // For objects and texts the pointer itself is passed, not its address as with the VARIANT
  // elements above.
  ASSERT_EQ(SafeArrayPutElement(objects, &i, static_cast<IDispatch*>(&object)), S_OK);
  EXPECT_EQ(object.refs, 1);
  IDispatch* out = nullptr;
  ASSERT_EQ(SafeArrayGetElement(objects, &i, &out), S_OK);
  EXPECT_EQ(out, &object);
  EXPECT_EQ(object.refs, 2);
  out->Release();
  SAFEARRAY* copy = nullptr;
  ASSERT_EQ(SafeArrayCopy(objects, &copy), S_OK);
  // One reference for each array: the copy took its own, after the caller's was released.
  EXPECT_EQ(object.refs, 2);
  SafeArrayDestroy(copy);
  SafeArrayDestroy(objects);
  EXPECT_EQ(object.refs, 0);

  SAFEARRAY* texts = SafeArrayCreateVector(VT_BSTR, 0, 1);
  LONG zero = 0;
  BSTR in = SysAllocString(L"Tag");
  ASSERT_EQ(SafeArrayPutElement(texts, &zero, in), S_OK);
  SysFreeString(in);  // the array keeps its own copy
  BSTR got = nullptr;
  ASSERT_EQ(SafeArrayGetElement(texts, &zero, &got), S_OK);
  EXPECT_STREQ(got, L"Tag");
  SysFreeString(got);
  SafeArrayDestroy(texts);

  SAFEARRAYBOUND none{0, 0};
  // No dimensions, and a type that cannot be an element: both give a null result, not an empty
  // array.
  EXPECT_EQ(SafeArrayCreate(VT_VARIANT, 0, &none), nullptr);
  EXPECT_EQ(SafeArrayCreate(VT_EMPTY, 1, &none), nullptr);
  // The two counts multiply to just under 2^64, so the element size takes the byte total past 64
  // bits. A wrapped total would allocate far too little.
  SAFEARRAYBOUND huge[2] = {{0xFFFFFFFF, 0}, {0xFFFFFFFF, 0}};
  EXPECT_EQ(SafeArrayCreate(VT_VARIANT, 2, huge), nullptr) << "a size that overflows";
}

}  // namespace
