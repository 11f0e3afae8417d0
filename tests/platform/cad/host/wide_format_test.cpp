/*
 * Checks host-style wide formats, where a plain %s takes wide text, both formatted and merely
 * rewritten for libc.
 */
#include "cad/host/wide_format.h"

#include <gtest/gtest.h>

namespace sb::cad::host {
namespace {

std::wstring F(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  std::wstring s = VFormatWide(format, args);
  va_end(args);
  return s;
}

TEST(WideFormat, PercentSTakesWideTextsAsOnTheHost) {
  EXPECT_EQ(F(L"\n%s (%d)", L"cmd\\cmdtest", 3), L"\ncmd\\cmdtest (3)");
  EXPECT_EQ(F(L"%ls|%S|%hs|%c|%5.2f|%%", L"a", L"b", "c", L'd', 1.5), L"a|b|c|d| 1.50|%");
  EXPECT_EQ(F(L"%-4s|", L"x"), L"x   |");
  // In libc a bare %s means narrow text, so it gains an l, while %hs drops its h.
  EXPECT_EQ(HostFormatToLibc(L"%s %ls %hs %d"), L"%ls %ls %s %d");
}

}  // namespace
}  // namespace sb::cad::host
