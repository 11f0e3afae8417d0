#include "base/text.h"

#include <gtest/gtest.h>

namespace {

TEST(Text, Utf8RoundTripsEveryPlane) {
  const std::wstring text = L"Blok \u010D\u00E1st \u20AC \U0001F600 end";
  EXPECT_EQ(sb::FromUtf8(sb::ToUtf8(text)), text);
  EXPECT_EQ(sb::ToUtf8(L"\u010D"), "\xC4\x8D");
  // All ASCII, empty, and a text that turns non-ASCII after its first characters.
  EXPECT_EQ(sb::ToUtf8(L"N12 checked"), "N12 checked");
  EXPECT_EQ(sb::FromUtf8("N12 checked"), L"N12 checked");
  EXPECT_EQ(sb::ToUtf8(L""), "");
  EXPECT_EQ(sb::FromUtf8(""), L"");
  EXPECT_EQ(sb::ToUtf8(L"ab\u00E1c"), "ab\xC3\xA1" "c");
  EXPECT_EQ(sb::ToUtf8(std::wstring(L"ab") + wchar_t(0xD800)), "ab\xEF\xBF\xBD");
}

TEST(Text, InvalidUtf8BecomesReplacementCharacters) {
  struct Case { std::string in; std::wstring out; } cases[] = {
      {"a\xFF" "b", L"a\uFFFD" L"b"},            // a byte that starts nothing
      {"abc\xC4", L"abc\uFFFD"},                  // truncated after an ASCII run
      {"\xC4", L"\uFFFD"},                        // truncated sequence
      {"\xC0\xAF", L"\uFFFD\uFFFD"},              // overlong encoding of '/'
      {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},    // a surrogate
  };
  for (const auto& c : cases) EXPECT_EQ(sb::FromUtf8(c.in), c.out) << c.in;
}

TEST(Text, CaseInsensitiveComparisonFoldsAsciiOnly) {
  EXPECT_TRUE(sb::EqualsNoCase(L"Software\\Norvik", L"SOFTWARE\\norvik"));
  EXPECT_FALSE(sb::EqualsNoCase(L"abc", L"abcd"));
  EXPECT_LT(sb::CompareNoCase(L"abc", L"ABD"), 0);
  EXPECT_GT(sb::CompareNoCase(L"b", L"A"), 0);
}

}  // namespace
