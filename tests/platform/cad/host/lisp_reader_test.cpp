/*
 * Checks the reader that turns one typed Lisp call into a name and literal arguments, and the
 * formatter that turns a value back into text. A read gives either the call or an error message.
 */
#include "cad/host/lisp_reader.h"

#include <gtest/gtest.h>

namespace sb::cad::host {
namespace {

TEST(LispReader, ReadsCallsWithLiteralArguments) {
  auto r = ReadLispCall(L"  (C:init_sbond)  ");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->name, L"C:init_sbond");
  EXPECT_TRUE(r->args.empty());

  // The argument's spelling picks the variant alternative: 3.5 becomes a double, 1 a long. The
  // text after the closing parenthesis is a comment and does not count as extra input.
  r = ReadLispCall(L"(tmod_add 1 -2 3.5 \"a \\\"b\\\"\" nil T) ; comment");
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r->args.size(), 6u);
  EXPECT_EQ(std::get<long>(r->args[0]), 1);
  EXPECT_EQ(std::get<long>(r->args[1]), -2);
  EXPECT_DOUBLE_EQ(std::get<double>(r->args[2]), 3.5);
  EXPECT_EQ(std::get<std::wstring>(r->args[3]), L"a \"b\"");
  EXPECT_TRUE(std::holds_alternative<LispNil>(r->args[4]));
  EXPECT_TRUE(std::holds_alternative<LispT>(r->args[5]));
}

TEST(LispReader, ReportsWhatItCannotRead) {
  // Arguments have to be literals, so a nested list or a bare symbol is refused as a bad type even
  // though the parentheses balance.
  struct Case {
    const wchar_t* text;
    const wchar_t* error;
  } cases[] = {
      {L"(foo", L"malformed list on input"},
      {L"foo)", L"malformed list on input"},
      {L"(foo))", L"extra right paren on input"},
      {L"(foo \"abc)", L"malformed string on input"},
      {L"(foo (bar))", L"bad argument type"},
      {L"(foo x)", L"bad argument type"},
      {L"()", L"no function definition: nil"},
  };
  for (auto& c : cases) {
    auto r = ReadLispCall(c.text);
    EXPECT_FALSE(r.ok()) << testing::PrintToString(std::wstring(c.text));
    EXPECT_EQ(r.message(), c.error) << testing::PrintToString(std::wstring(c.text));
  }
}

TEST(LispReader, FormatsValuesAsTheHostPrintsThem) {
  EXPECT_EQ(FormatLispAtom(LispNil{}), L"nil");
  EXPECT_EQ(FormatLispAtom(LispT{}), L"T");
  EXPECT_EQ(FormatLispAtom(42L), L"42");
  // Inner quotes are escaped again, the reverse of what reading does.
  EXPECT_EQ(FormatLispAtom(std::wstring(L"a\"b")), L"\"a\\\"b\"");
}

}  // namespace
}  // namespace sb::cad::host
