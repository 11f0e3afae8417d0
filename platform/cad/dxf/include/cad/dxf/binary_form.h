#pragma once
// Binary DXF: the same tags as an ASCII drawing, after a 22-byte sentinel,
// each a group code (two bytes, least significant first; one byte before
// R13, where 255 escapes a two-byte code) and its value in the form its code
// gives it: text and handles NUL-terminated, floating-point numbers as eight
// bytes, integers as two, four or eight bytes, 0/1 flags (290-299) as one,
// binary data (310-319, 1004) as a length byte and the bytes. Comments (999)
// have no place in it.
//
// The reader and writer work on tag text: a binary drawing is read as the
// text of its tags ("  0\nSECTION\n", numbers in their shortest exact text,
// binary data in hexadecimal) and that text written as binary again gives
// the same bytes, so an unchanged binary drawing is written back byte for
// byte. A floating-point number that is no finite number is read as
// "#" and its sixteen hexadecimal digits, and written back as those bits.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "cad/dxf/error.h"

namespace sb::cad::dxf {

inline constexpr std::string_view kBinarySentinel{"AutoCAD Binary DXF\r\n\x1a\0", 22};

bool IsBinaryDxf(std::string_view bytes);

// The tag text of a binary drawing; whatever follows its 0 EOF is kept as it
// is. `one_byte_codes` tells the form of its group codes. An error names the
// byte offset where the tags stop making sense.
DxfStatus BinaryToText(std::string_view bytes, std::string& text, bool& one_byte_codes);

// Writes tag text (in any style an ASCII drawing has) as binary DXF, piece
// by piece; each piece holds whole tags. Comments are left out, and so are
// blank lines or NULs in place of 0 EOF; what follows 0 EOF is copied.
class BinaryWriter {
 public:
  explicit BinaryWriter(bool one_byte_codes) : one_byte_codes_(one_byte_codes) {}
  // Appends the binary form of `text` (the sentinel before the first piece)
  // to `out`. An error names the line, counted over all pieces, of a value
  // the binary form cannot hold (a word where a number belongs).
  DxfStatus Append(std::string_view text, std::string& out);

 private:
  void Code(int code, std::string& out) const;
  bool one_byte_codes_;
  bool started_ = false;
  bool after_eof_ = false;
  std::size_t line_ = 1;  // of the next piece's first line
};

// Byte offsets in a binary drawing of the lines of its tag text (1-based,
// in ascending order): where a finding or an error about a line is.
std::vector<std::size_t> OffsetsOfLines(std::string_view bytes, const std::vector<std::size_t>& lines);

}  // namespace sb::cad::dxf
