/*
 * Checks who owns what a VARIANT holds when it is cleared, copied, or copied through a reference.
 * A counting object on the stack shows through its refs whether references are taken and given
 * back in step, while pointer comparisons show whether strings and arrays were really duplicated.
 */
#include "com/variant.h"

#include <gtest/gtest.h>

#include "com/safearray.h"
#include "counting_object.h"

namespace {

TEST(Variant, ClearFreesWhatItOwnsAndNothingElse) {
  comtest::CountingObject object;
  VARIANT v;
  VariantInit(&v);
  EXPECT_EQ(v.vt, VT_EMPTY);

  // The variant is filled by hand, so the reference it will own is taken first; VariantClear gives
  // it back and the count returns to zero.
  object.AddRef();
  v.vt = VT_DISPATCH;
  v.pdispVal = &object;
  EXPECT_EQ(VariantClear(&v), S_OK);
  EXPECT_EQ(v.vt, VT_EMPTY);
  EXPECT_EQ(object.refs, 0);

  // By reference: the variant owns nothing, the pointee is untouched.
  IDispatch* held = &object;
  object.AddRef();
  v.vt = VT_DISPATCH | VT_BYREF;
  v.ppdispVal = &held;
  EXPECT_EQ(VariantClear(&v), S_OK);
  EXPECT_EQ(object.refs, 1);
  object.Release();

  v.vt = 0x7F;  // no such type
  EXPECT_EQ(VariantClear(&v), DISP_E_BADVARTYPE);
  EXPECT_EQ(v.vt, 0x7F) << "left as it was";
  v.vt = VT_VARIANT;  // only by reference or in arrays
  EXPECT_EQ(VariantClear(&v), DISP_E_BADVARTYPE);
}

TEST(Variant, CopyIsDeep) {
  comtest::CountingObject object;
  VARIANT src, dst;
  VariantInit(&src);
  VariantInit(&dst);

  src.vt = VT_BSTR;
  src.bstrVal = SysAllocString(L"Attribute");
  dst.vt = VT_BSTR;
  dst.bstrVal = SysAllocString(L"old, freed by the copy");
  ASSERT_EQ(VariantCopy(&dst, &src), S_OK);
  EXPECT_EQ(dst.vt, VT_BSTR);
  EXPECT_NE(dst.bstrVal, src.bstrVal);
  EXPECT_STREQ(dst.bstrVal, L"Attribute");
  // Freeing the destination first would destroy the source here, so a copy onto itself has to
  // leave the string intact.
  EXPECT_EQ(VariantCopy(&src, &src), S_OK) << "onto itself";
  EXPECT_STREQ(src.bstrVal, L"Attribute");
  VariantClear(&src);

  object.AddRef();
  src.vt = VT_UNKNOWN;
  src.punkVal = &object;
  ASSERT_EQ(VariantCopy(&dst, &src), S_OK);
  // One reference for src and one for the copy.
  EXPECT_EQ(object.refs, 2);
  VariantClear(&src);
  VariantClear(&dst);
  EXPECT_EQ(object.refs, 0);

  // Each bound is an element count and a lower bound: 2 and 3 elements, both counted from 1.
  SAFEARRAYBOUND bounds[2] = {{2, 1}, {3, 1}};
  src.vt = VT_ARRAY | VT_VARIANT;
  src.parray = SafeArrayCreate(VT_VARIANT, 2, bounds);
  ASSERT_EQ(VariantCopy(&dst, &src), S_OK);
  EXPECT_NE(dst.parray, src.parray);
  EXPECT_EQ(SafeArrayGetDim(dst.parray), 2u);
  VariantClear(&src);
  VariantClear(&dst);
}

TEST(Variant, CopyIndFollowsReferences) {
  LONG number = 42;
  BSTR text = SysAllocString(L"by reference");
  VARIANT inner;
  VariantInit(&inner);
  inner.vt = VT_R8;
  inner.dblVal = 2.5;

  VARIANT ref, out;
  VariantInit(&out);
  ref.vt = VT_I4 | VT_BYREF;
  ref.plVal = &number;
  ASSERT_EQ(VariantCopyInd(&out, &ref), S_OK);
  EXPECT_EQ(out.vt, VT_I4);
  EXPECT_EQ(out.lVal, 42);

  ref.vt = VT_BSTR | VT_BYREF;
  ref.pbstrVal = &text;
  ASSERT_EQ(VariantCopyInd(&out, &ref), S_OK);
  EXPECT_EQ(out.vt, VT_BSTR);
  EXPECT_STREQ(out.bstrVal, L"by reference");
  // The copy has its own string, because text is freed separately at the end.
  EXPECT_NE(out.bstrVal, text);

  ref.vt = VT_VARIANT | VT_BYREF;
  ref.pvarVal = &inner;
  // The result is the inner VT_R8 value itself, not a variant that refers to another.
  ASSERT_EQ(VariantCopyInd(&out, &ref), S_OK);
  EXPECT_EQ(out.vt, VT_R8);
  EXPECT_EQ(out.dblVal, 2.5);

  // Plain VariantCopy keeps the reference.
  ASSERT_EQ(VariantCopy(&out, &ref), S_OK);
  EXPECT_EQ(out.vt, VT_VARIANT | VT_BYREF);
  EXPECT_EQ(out.pvarVal, &inner);
  VariantClear(&out);
  SysFreeString(text);
}

}  // namespace
