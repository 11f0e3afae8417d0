/*
 * Exercises the BSTR functions on memory layout, null handling and reallocation. A BSTR points at
 * its first character and its byte count sits just before that, so lengths come from the prefix
 * and not from a search for a terminator. Each test frees the strings it allocates.
 */
#include "com/bstr.h"

#include <gtest/gtest.h>

namespace {

TEST(Bstr, IsLengthPrefixedAndMayHoldNulls) {
  BSTR text = SysAllocString(L"Block name");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(SysStringLen(text), 10u);
  EXPECT_EQ(SysStringByteLen(text), 10u * sizeof(OLECHAR));
  EXPECT_EQ(reinterpret_cast<const UINT*>(text)[-1], 10u * sizeof(OLECHAR)) << "the prefix is the byte count";
  EXPECT_STREQ(text, L"Block name");

  BSTR withNull = SysAllocStringLen(L"a\0b", 3);
  EXPECT_EQ(SysStringLen(withNull), 3u);
  EXPECT_EQ(withNull[1], L'\0');
  EXPECT_EQ(withNull[3], L'\0') << "terminated after its length";

  BSTR zeroed = SysAllocStringLen(nullptr, 4);
  EXPECT_EQ(SysStringLen(zeroed), 4u);
  EXPECT_EQ(zeroed[0], L'\0');

  SysFreeString(text);
  SysFreeString(withNull);
  SysFreeString(zeroed);
}

TEST(Bstr, NullIsTheEmptyText) {
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(SysStringByteLen(nullptr), 0u);
  SysFreeString(nullptr);
  BSTR empty = SysAllocString(L"");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(SysStringLen(empty), 0u);
  SysFreeString(empty);
}

TEST(Bstr, ReallocatesFromItsOwnText) {
  BSTR text = SysAllocString(L"Layer 0");
  // The source points at the "0" inside the block being replaced, so the new text must be copied
  // before the old block is freed.
  ASSERT_TRUE(SysReAllocString(&text, text + 6));  // a source inside the old text
  EXPECT_STREQ(text, L"0");
  EXPECT_EQ(SysStringLen(text), 1u);
  ASSERT_TRUE(SysReAllocStringLen(&text, L"abcdef", 3));
  EXPECT_STREQ(text, L"abc");
  ASSERT_TRUE(SysReAllocString(&text, nullptr));
  EXPECT_EQ(SysStringLen(text), 0u);
  EXPECT_FALSE(SysReAllocString(nullptr, L"x"));
  SysFreeString(text);

  BSTR bytes = SysAllocStringByteLen("ab", 2);  // less than one wide character
  // The length in characters is the byte count divided by the character size, rounded down, so two
  // bytes give 0.
  EXPECT_EQ(SysStringByteLen(bytes), 2u);
  EXPECT_EQ(SysStringLen(bytes), 0u);
  SysFreeString(bytes);
}

}  // namespace
