#include <gtest/gtest.h>

#include "cad/handle.h"

namespace {

TEST(Handle, TextRoundTripsAsUpperCaseHexWithoutLeadingZeros) {
  struct Case {
    std::uint64_t value;
    const wchar_t* text;
  } cases[] = {{0x1, L"1"}, {0x1F3, L"1F3"}, {0xABCDEF, L"ABCDEF"}, {0x10, L"10"},
               {0xFFFFFFFFFFFFFFFFull, L"FFFFFFFFFFFFFFFF"}, {0x100000000ull, L"100000000"}};
  for (const Case& c : cases) {
    ACHAR buf[17];
    AcDbHandle(c.value).getIntoAsciiBuffer(buf);
    EXPECT_STREQ(buf, c.text);
    EXPECT_EQ(AcDbHandle(c.text).value(), c.value) << c.text;
  }
  EXPECT_EQ(AcDbHandle(L"1f3").value(), 0x1F3u);
  EXPECT_EQ(AcDbHandle(L"0001F3").value(), 0x1F3u);
  EXPECT_EQ(AcDbHandle().text(), L"0");
}

TEST(Handle, TextThatIsNotAHandleGivesTheNullHandle) {
  for (const wchar_t* bad : {L"", L"G1", L" 1F", L"1F ", L"-1", L"0x1F", L"1.5", L"12345678901234567",
                             L"\u00C41", L"0"})
    EXPECT_TRUE(AcDbHandle(bad).isNull()) << bad;
  EXPECT_TRUE(AcDbHandle(static_cast<const wchar_t*>(nullptr)).isNull());
}

TEST(Handle, SizedBufferRefusesTooSmall) {
  ACHAR buf[3] = {L'x', L'x', L'x'};
  EXPECT_FALSE(AcDbHandle(0x1F3).getIntoAsciiBuffer(buf, 3));
  EXPECT_STREQ(buf, L"");
  ACHAR ok[4];
  EXPECT_TRUE(AcDbHandle(0x1F3).getIntoAsciiBuffer(ok, 4));
  EXPECT_STREQ(ok, L"1F3");
}

}  // namespace
