/*
 * Checks the conversion between the bytes of a drawing and wide strings, in both directions.
 * ForDrawing picks the encoding: with its flag set the codec uses UTF-8 even though a code page is
 * named, otherwise the page name decides. Characters the page lacks are written as \U+XXXX
 * escapes, which Decode turns back into characters.
 */
#include "cad/dxf/text_codec.h"

#include <gtest/gtest.h>

namespace sb::cad::dxf {
namespace {

TEST(TextCodec, WindowsCodePagesBothWays) {
  struct Case {
    const char* page;
    std::string bytes;
    std::wstring text;
  } cases[] = {
      {"ANSI_1250", "\x8A\xE8", L"\u0160\u010D"},   // Š č
      {"ANSI_1251", "\xC4\xEE\xEC", L"\u0414\u043E\u043C"},
      {"ANSI_1252", "Caf\xE9 \x80", L"Caf\u00E9 \u20AC"},
      {"ANSI_1253", "\xC1", L"\u0391"},
      {"ANSI_1254", "\xDE", L"\u015E"},
      {"ANSI_1255", "\xE0", L"\u05D0"},
      {"ANSI_1256", "\xC7", L"\u0627"},
      {"ANSI_1257", "\xD0", L"\u0160"},
      {"ANSI_1258", "\xD0", L"\u0110"},
  };
  for (const Case& c : cases) {
    TextCodec codec = TextCodec::ForDrawing(false, c.page);
    EXPECT_EQ(codec.Decode(c.bytes), c.text) << c.page;
    EXPECT_EQ(codec.Encode(c.text), c.bytes) << c.page;
  }
}

TEST(TextCodec, EscapesReadEverywhereAndWrittenForWhatThePageLacks) {
  TextCodec page = TextCodec::ForDrawing(false, "ANSI_1252");
  EXPECT_EQ(page.Decode("A\\U+0141B"), L"A\u0141B");
  EXPECT_EQ(page.Encode(L"A\u0141B"), "A\\U+0141B");
  // An escape holds four hexadecimal digits, too few for 1F600, so the character is written as its
  // two UTF-16 surrogates. Decode must join them into one character again.
  EXPECT_EQ(page.Encode(L"\U0001F600"), "\\U+D83D\\U+DE00");
  EXPECT_EQ(page.Decode("\\U+D83D\\U+DE00"), L"\U0001F600");
  EXPECT_EQ(page.Decode("\\U+12"), L"\\U+12");  // too short: literal text
  TextCodec utf8 = TextCodec::ForDrawing(true, "ANSI_1252");
  EXPECT_EQ(utf8.Decode("\xC5\x81 \\U+00E9"), L"\u0141 \u00E9");
  EXPECT_EQ(utf8.Encode(L"\u0141"), "\xC5\x81");
  // A line break never reaches the file as one: the value stays one line.
  for (const TextCodec& codec : {page, utf8}) {
    std::string bytes = codec.Encode(L"a\nb\r\n\u00E9");
    EXPECT_EQ(bytes.find_first_of("\r\n"), std::string::npos) << bytes;
    EXPECT_EQ(codec.Decode(bytes), L"a\nb\r\n\u00E9");
  }
  // An unknown page falls back to CP1252, and the case of a page name does not matter.
  EXPECT_EQ(TextCodec::ForDrawing(false, "ANSI_9999").charset(), "CP1252");
  EXPECT_EQ(TextCodec::ForDrawing(false, "ansi_1251").charset(), "CP1251");
}

TEST(TextCodec, EastAsianMultiByte) {
  TextCodec codec = TextCodec::ForDrawing(false, "ANSI_932");
  std::wstring text = L"\u65E5\u672C";  // 日本
  std::string bytes = codec.Encode(text);
  // The second byte of the last character, 7B, is also the ASCII brace, so bytes cannot be judged
  // one at a time.
  EXPECT_EQ(bytes, "\x93\xFA\x96\x7B");
  EXPECT_EQ(codec.Decode(bytes), text);
}

}  // namespace
}  // namespace sb::cad::dxf
