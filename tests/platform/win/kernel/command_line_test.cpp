// Windows' splitting of a command line, as a table of cases.
#include <gtest/gtest.h>

#include "base/text.h"
#include "win/error_text.h"
#include "win/shell.h"

namespace {

TEST(CommandLine, SplitsAsWindowsPrograms) {
  struct Case {
    const wchar_t* line;
    std::vector<std::wstring> args;
  } cases[] = {
      {L"prog a b", {L"prog", L"a", L"b"}},
      {L"  prog\t a   b  ", {L"prog", L"a", L"b"}},
      {L"\"C:\\Program Files\\x.exe\" arg", {L"C:\\Program Files\\x.exe", L"arg"}},
      {L"C:\\dir\\\"x\" y", {L"C:\\dir\\\"x\"", L"y"}},  // the program name keeps backslashes and quotes
      {L"p \"a b c\" d e", {L"p", L"a b c", L"d", L"e"}},
      {L"p \"ab\\\"c\" \"\\\\\" d", {L"p", L"ab\"c", L"\\", L"d"}},
      {L"p a\\\\\\b d\"e f\"g h", {L"p", L"a\\\\\\b", L"de fg", L"h"}},
      {L"p a\\\\\\\"b c d", {L"p", L"a\\\"b", L"c", L"d"}},
      {L"p a\\\\\\\\\"b c\" d e", {L"p", L"a\\\\b c", L"d", L"e"}},
      {L"p a\"b\"\" c d", {L"p", L"ab\" c d"}},
      {L"p \"\" x", {L"p", L"", L"x"}},
      {L"p \"unterminated arg", {L"p", L"unterminated arg"}},
      {L"p ;|&$(x) `y` *", {L"p", L";|&$(x)", L"`y`", L"*"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitCommandLineW(c.line), c.args) << sb::ToUtf8(c.line);
}

TEST(CommandLine, ArgvBlockIsOneAllocation) {
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(L"prog \"one two\" three", &count);
  ASSERT_NE(argv, nullptr);
  ASSERT_EQ(count, 3);
  EXPECT_STREQ(argv[1], L"one two");
  EXPECT_STREQ(argv[2], L"three");
  EXPECT_EQ(argv[3], nullptr);
  EXPECT_EQ(LocalFree(argv), nullptr);

  argv = CommandLineToArgvW(L"", &count);  // the executable itself
  ASSERT_NE(argv, nullptr);
  EXPECT_EQ(count, 1);
  EXPECT_NE(std::wstring(argv[0]).find(L"win_kernel"), std::wstring::npos);
  LocalFree(argv);
  EXPECT_EQ(CommandLineToArgvW(L"x", nullptr), nullptr);
}

}  // namespace
