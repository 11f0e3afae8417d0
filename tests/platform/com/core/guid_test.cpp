/*
 * Checks the conversion of GUIDs to text and back, and the making of new ones. Printing yields a
 * fixed form with braces and upper-case digits; parsing takes that form in either case, refuses
 * what departs from it and leaves the output alone on failure. The last test joins the two by
 * parsing what was printed.
 */
#include "com/guid.h"

#include <gtest/gtest.h>

#include <string>

#include "com/memory.h"

namespace {

// {000208D5-0000-0000-C000-000000000046}
constexpr GUID kApplication = {0x000208D5, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

TEST(Guid, PrintsBracedUpperCase) {
  OLECHAR text[CHARS_IN_GUID];
  // The count includes the terminator: 32 digits, 4 dashes and 2 braces make 38, plus 1.
  EXPECT_EQ(StringFromGUID2(kApplication, text, CHARS_IN_GUID), 39);
  EXPECT_STREQ(text, L"{000208D5-0000-0000-C000-000000000046}");
  // Different digits in every field show the order: the first two bytes of the last field form the
  // fourth group, FEDC, and the other six the fifth.
  const GUID mixed = {0xDEADBEEF, 0xABCD, 0x0123, {0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54, 0x32, 0x10}};
  StringFromGUID2(mixed, text, CHARS_IN_GUID);
  EXPECT_STREQ(text, L"{DEADBEEF-ABCD-0123-FEDC-BA9876543210}");
  // Too small a buffer: nothing written, 0.
  OLECHAR small[38] = L"untouched";
  // 38 characters would hold the text but not its terminator, so the call refuses the whole of it.
  EXPECT_EQ(StringFromGUID2(kApplication, small, 38), 0);
  EXPECT_STREQ(small, L"untouched");

  LPOLESTR allocated = nullptr;
  ASSERT_EQ(StringFromCLSID(kApplication, &allocated), S_OK);
  EXPECT_STREQ(allocated, L"{000208D5-0000-0000-C000-000000000046}");
  CoTaskMemFree(allocated);
}

TEST(Guid, ParsesGoodTextsAndRefusesBadOnes) {
  IID iid{};
  EXPECT_EQ(IIDFromString(L"{000208d5-0000-0000-c000-000000000046}", &iid), S_OK);  // lower case too
  EXPECT_EQ(iid, kApplication);
  // A null text is no error but means the null id. The variable still holds kApplication here, so
  // the next check proves it was written.
  EXPECT_EQ(IIDFromString(nullptr, &iid), S_OK);
  EXPECT_EQ(iid, IID_NULL);

  const wchar_t* bad[] = {
      L"",
      L"000208D5-0000-0000-C000-000000000046",      // no braces
      L"{000208D5-0000-0000-C000-000000000046",     // no closing brace
      L"{000208D5-0000-0000-C000-0000000000467}",   // a digit too many
      L"{000208D5-0000-0000-C000-00000000004}",     // a digit too few
      L"{000208D5-0000-0000-C0000-00000000046}",    // dash in the wrong place
      L"{000208G5-0000-0000-C000-000000000046}",    // not a hex digit
      L"{000208D5-0000-0000-C000-000000000046} ",   // trailing blank
      L" {000208D5-0000-0000-C000-000000000046}",   // leading blank
      L"{+00208D5-0000-0000-C000-000000000046}",    // sign
  };
  for (const wchar_t* text : bad) {
    // Starts from a real id, so a parser that wrote some fields before it met the error would be
    // caught.
    IID out = kApplication;
    EXPECT_EQ(IIDFromString(text, &out), E_INVALIDARG) << std::wstring(text).size();
    EXPECT_EQ(out, kApplication) << "a failed parse leaves the id as it was";
  }
}

TEST(Guid, RoundTripsAndMakesFreshIds) {
  GUID a{}, b{};
  ASSERT_EQ(CoCreateGuid(&a), S_OK);
  ASSERT_EQ(CoCreateGuid(&b), S_OK);
  EXPECT_NE(a, b);
  // The version is in the top four bits of Data3: 0x4E59 >> 12, for example, is 4.
  EXPECT_EQ(a.Data3 >> 12, 4) << "version 4";
  OLECHAR text[CHARS_IN_GUID];
  StringFromGUID2(a, text, CHARS_IN_GUID);
  GUID back{};
  ASSERT_EQ(IIDFromString(text, &back), S_OK);
  EXPECT_EQ(back, a);
}

}  // namespace
