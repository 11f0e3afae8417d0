#pragma once
// Texts of a drawing: before R2007 (AC1021) a file is written in the code page
// its $DWGCODEPAGE names (ANSI_1250 to ANSI_1258, ANSI_874, the East Asian
// ANSI_932/936/949/950 and the DOS pages); from R2007 on it is UTF-8. In both, a
// character may also be written as the escape \U+XXXX (four hex digits, a
// UTF-16 unit; pairs make characters beyond the BMP).
//
// Decoding turns file bytes into the wide texts the database holds, escapes
// resolved. Encoding writes a wide text back: as UTF-8 from R2007 on, else in
// the code page, any character the page cannot hold as its \U+XXXX escape, so
// nothing is lost. Line breaks (CR, LF) are always written as escapes: a
// value is one line of the file. A code page name nobody knows reads as ANSI_1252, the
// format's default, which is what other readers do too.
#include <memory>
#include <string>
#include <string_view>

namespace sb::cad::dxf {

class TextCodec {
 public:
  // `utf8` from R2007 on; otherwise `codepage` is the $DWGCODEPAGE value.
  static TextCodec ForDrawing(bool utf8, std::string_view codepage);
  static TextCodec Utf8();

  std::wstring Decode(std::string_view bytes) const;
  std::string Encode(std::wstring_view text) const;

  // The iconv name the code page maps to ("CP1252"), or "UTF-8".
  const std::string& charset() const;

  struct Page;  // conversion tables of one code page, shared between codecs

 private:
  std::shared_ptr<const Page> page_;
};

// The iconv charset of a $DWGCODEPAGE value, empty when unknown.
std::string CharsetOfCodePage(std::string_view codepage);

}  // namespace sb::cad::dxf
