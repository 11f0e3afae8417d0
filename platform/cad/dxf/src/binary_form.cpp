/*
 * Converts a drawing between binary DXF and tag text, where a tag is a line with its code and a
 * line with its value. BinaryToText and OffsetsOfLines both walk the bytes with NextTag, which
 * checks a tag's bounds before anything reads its value, and both work out the width of the codes
 * from the first tag. BinaryWriter goes the other way, piece by piece, and remembers between calls
 * whether the sentinel is out, whether EOF has passed and which line comes next. What follows the
 * EOF tag is copied unchanged in both directions.
 */
#include "cad/dxf/binary_form.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "cad/dxf/group_code.h"
#include "cad/dxf/number_format.h"
#include "cad/dxf/structure.h"
#include "cad/dxf/tag_reader.h"

namespace sb::cad::dxf {

// Bytes shorter than the sentinel compare unequal, since substr stops at their end, so no length
// check is needed.
bool IsBinaryDxf(std::string_view bytes) { return bytes.substr(0, kBinarySentinel.size()) == kBinarySentinel; }

namespace {

template <typename T>
T Little(const char* p) {
  std::uint64_t v = 0;
  // Starting from the highest byte makes the result independent of the host's byte order: 34 12
  // gives 0x12, then 0x1234. The caller must have checked that sizeof(T) bytes are there.
  for (std::size_t i = sizeof(T); i-- > 0;) v = (v << 8) | static_cast<unsigned char>(p[i]);
  T out;
  if constexpr (sizeof(T) == 8) {
    std::memcpy(&out, &v, 8);
  } else {
    using U = std::make_unsigned_t<T>;
    // Narrowing to the unsigned type of the same width keeps the bit pattern, so FE FF read as 16
    // bits comes out as -2.
    U u = static_cast<U>(v);
    std::memcpy(&out, &u, sizeof(T));
  }
  return out;
}

void PutLittle(std::uint64_t v, std::size_t size, std::string& out) {
  for (std::size_t i = 0; i < size; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The bytes a value of this kind takes after its code; 0 for a NUL-ended
// text, -1 for a length byte and its data.
int FixedSize(ValueKind kind) {
  switch (kind) {
    case ValueKind::kDouble:
    case ValueKind::kInt64: return 8;
    case ValueKind::kInt32: return 4;
    case ValueKind::kInt16: return 2;
    case ValueKind::kBool: return 1;
    case ValueKind::kBinary: return -1;
    default: return 0;
  }
}

// One tag of a binary drawing.
struct BinaryTag {
  int code = 0;
  std::size_t begin = 0;     // of its code
  std::size_t value = 0;     // of its value (past a length byte)
  std::size_t size = 0;      // of its value (without the NUL)
  std::size_t end = 0;       // past the tag
};

// Reads the tag at `pos`; an error names its byte.
DxfStatus NextTag(std::string_view b, std::size_t pos, bool one_byte_codes, BinaryTag& t) {
  auto fail = [&](std::size_t at, std::string message) {
    DxfError e{0, std::move(message)};
    e.offset = at;
    return DxfStatus(std::move(e));
  };
  t.begin = pos;
  if (one_byte_codes) {
    t.code = static_cast<unsigned char>(b[pos++]);
    if (t.code == 255) {
      if (b.size() - pos < 2) return fail(t.begin, "expected a group code, found the end of the file");
      // 255 announces a code in the next two bytes: FF E8 03 is 1000.
      t.code = Little<std::int16_t>(b.data() + pos);
      pos += 2;
      // Written back in one byte, it would not be the same file.
      if (t.code >= 0 && t.code < 255)
        return fail(t.begin, "expected group code " + std::to_string(t.code) + " in one byte, found it escaped");
    }
  } else {
    if (b.size() - pos < 2) return fail(t.begin, "expected a group code, found the end of the file");
    t.code = Little<std::int16_t>(b.data() + pos);
    pos += 2;
  }
  // The code is read as signed 16 bits, so one with its top bit set arrives here negative and is
  // refused.
  if (t.code < 0 || t.code > kMaxGroupCode)
    return fail(t.begin, "expected a group code from 0 to " + std::to_string(kMaxGroupCode) + ", found " +
                             std::to_string(t.code));
  int size = FixedSize(KindOfCode(t.code));
  if (size > 0) {
    if (b.size() - pos < static_cast<std::size_t>(size))
      return fail(pos, "expected the value of group code " + std::to_string(t.code) + ", found the end of the file");
    t.value = pos;
    t.size = static_cast<std::size_t>(size);
    t.end = pos + t.size;
  } else if (size < 0) {
    // The test for the end comes first: it guards the read of the length byte and keeps the
    // unsigned subtraction from wrapping around.
    if (pos >= b.size() || b.size() - pos - 1 < static_cast<unsigned char>(b[pos]))
      return fail(pos, "expected the data of group code " + std::to_string(t.code) + ", found the end of the file");
    t.size = static_cast<unsigned char>(b[pos]);
    t.value = pos + 1;
    t.end = t.value + t.size;
  } else {
    std::size_t nul = b.find('\0', pos);
    if (nul == std::string_view::npos)
      return fail(pos,
                  "expected the text of group code " + std::to_string(t.code) + " to end, found the end of the file");
    t.value = pos;
    t.size = nul - pos;
    t.end = nul + 1;
    if (t.size > kMaxLineLength)
      return fail(pos, "expected the text of group code " + std::to_string(t.code) + ", found " +
                           std::to_string(t.size) + " bytes");
    // A drawing's text is one line; the tag text has no room for a break.
    if (b.substr(pos, t.size).find_first_of("\r\n") != std::string_view::npos)
      return fail(pos, "expected a text of one line for group code " + std::to_string(t.code) +
                           ", found a line break in it");
  }
  return DxfStatus::Ok();
}

void AppendCode(int code, std::string& text) {
  char buf[8];
  // NextTag lets through only codes from 0 up that fit in 16 signed bits, so five digits, the line
  // break and the NUL fit in the buffer.
  int n = std::snprintf(buf, sizeof buf, "%3d\n", code);
  text.append(buf, static_cast<std::size_t>(n));
}

void AppendValue(std::string_view b, const BinaryTag& t, std::string& text) {
  const char* p = b.data() + t.value;
  static const char kHex[] = "0123456789ABCDEF";
  switch (KindOfCode(t.code)) {
    case ValueKind::kDouble: {
      double v = Little<double>(p);
      if (v == 0 && std::signbit(v)) {
        text += "-0.0";  // a zero's sign is a bit of the file too
      } else if (std::isfinite(v)) {
        text += FormatDouble(v);
      } else {
        // Infinities and NaNs keep their exact bits as # and 16 hex digits, highest first: plus
        // infinity becomes #7FF0000000000000. BinaryWriter::Append recognises this form by its 17
        // characters.
        std::uint64_t bits = Little<std::uint64_t>(p);
        text += '#';
        for (int i = 15; i >= 0; --i) text += kHex[(bits >> (4 * i)) & 15];
      }
      break;
    }
    case ValueKind::kInt16: text += FormatInt(Little<std::int16_t>(p)); break;
    case ValueKind::kInt32: text += FormatInt(Little<std::int32_t>(p)); break;
    case ValueKind::kInt64: text += FormatInt(Little<std::int64_t>(p)); break;
    // The byte is written as its number, so a value other than 0 or 1 is kept too.
    case ValueKind::kBool: text += FormatInt(static_cast<unsigned char>(*p)); break;
    case ValueKind::kBinary:
      for (std::size_t i = 0; i < t.size; ++i) {
        auto c = static_cast<unsigned char>(p[i]);
        text += kHex[c >> 4];
        text += kHex[c & 15];
      }
      break;
    default: text.append(p, t.size); break;
  }
  text += '\n';
}

// 0 EOF, blanks or NULs around it as some programs write them.
bool IsEof(int code, std::string_view value) {
  if (code != 0) return false;
  // The explicit length 3 is needed, or the NUL would end the set of characters instead of
  // belonging to it.
  std::size_t first = value.find_first_not_of(std::string_view(" \t\0", 3));
  std::size_t last = value.find_last_not_of(std::string_view(" \t\0", 3));
  return first != std::string_view::npos && value.substr(first, last - first + 1) == "EOF";
}

}  // namespace

DxfStatus BinaryToText(std::string_view b, std::string& text, bool& one_byte_codes) {
  text.clear();
  // Before R13 a code is one byte: the first tag, 0 SECTION, is then 0 and
  // the letter S; from R13 on its code takes two bytes, both 0.
  one_byte_codes = b.size() > kBinarySentinel.size() + 1 && b[kBinarySentinel.size() + 1] != '\0';
  text.reserve(b.size() + b.size() / 2);
  std::size_t pos = kBinarySentinel.size();
  BinaryTag t;
  while (pos < b.size()) {
    if (DxfStatus read = NextTag(b, pos, one_byte_codes, t); !read.ok()) return read;
    // The text can outgrow the file, as each data byte takes two hex digits, so its size is tested
    // before every tag is added.
    if (text.size() > kMaxFileSize) {
      DxfError e{0, "the drawing's tags take more than " + std::to_string(kMaxFileSize) + " bytes; it is not read"};
      e.offset = pos;
      return e;
    }
    AppendCode(t.code, text);
    AppendValue(b, t, text);
    pos = t.end;
    if (IsEof(t.code, b.substr(t.value, t.size))) {
      text.append(b.substr(pos));
      break;
    }
  }
  return DxfStatus::Ok();
}

// The lines must come in ascending order: the walk only moves forward, and a smaller line after a
// larger one would get the larger one's offset. If the tags end or one cannot be read, the
// remaining lines get the position reached.
std::vector<std::size_t> OffsetsOfLines(std::string_view b, const std::vector<std::size_t>& lines) {
  std::vector<std::size_t> out;
  out.reserve(lines.size());
  bool one_byte_codes = b.size() > kBinarySentinel.size() + 1 && b[kBinarySentinel.size() + 1] != '\0';
  std::size_t pos = kBinarySentinel.size(), tag = 0;
  BinaryTag t;
  for (std::size_t line : lines) {
    std::size_t want = line ? (line - 1) / 2 : 0;  // two lines a tag
    while (tag < want && pos < b.size() && NextTag(b, pos, one_byte_codes, t).ok()) {
      pos = t.end;
      ++tag;
    }
    out.push_back(pos);
  }
  return out;
}

void BinaryWriter::Code(int code, std::string& out) const {
  if (!one_byte_codes_) return PutLittle(static_cast<std::uint16_t>(code), 2, out);
  // 255 itself must be escaped as well, because as a single byte it is the escape mark. NextTag
  // refuses an escaped code below 255, so the limit here has to match.
  if (code < 255) {
    out += static_cast<char>(code);
  } else {
    out += static_cast<char>(255);
    PutLittle(static_cast<std::uint16_t>(code), 2, out);
  }
}

// Each call makes a new reader, so a piece must start at a tag's code and hold whole tags. After
// an error `out` keeps what was already added, perhaps a code without its value.
DxfStatus BinaryWriter::Append(std::string_view text, std::string& out) {
  if (!started_) {
    out.append(kBinarySentinel);
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // an ASCII file's byte-order mark
  }
  started_ = true;
  if (after_eof_) {
    out.append(text);
    return DxfStatus::Ok();
  }
  TagReader reader(text, 0, line_);
  Tag t;
  auto misfit = [&]() { return DxfError{t.line + 1, MisfitMessage(t.code, t.value) + "; binary DXF cannot hold it"}; };
  for (;;) {
    std::size_t at = reader.offset();
    TagReader::Status s = reader.Next(t);
    if (s == TagReader::Status::kEnd) break;
    if (s == TagReader::Status::kError) {
      // An error over nothing but blanks, line breaks and NULs is taken as the end of the piece.
      if (text.substr(at).find_first_not_of(std::string_view(" \t\r\n\0", 5)) == std::string_view::npos) break;
      return reader.error();
    }
    // Comments are left out of the binary form.
    if (t.code == 999) continue;
    ValueKind kind = KindOfCode(t.code);
    Code(t.code, out);
    switch (kind) {
      case ValueKind::kDouble: {
        std::optional<double> v = ParseDouble(t.value);
        std::uint64_t bits = 0;
        if (v) {
          std::memcpy(&bits, &*v, 8);
        } else if (t.value.size() == 17 && t.value[0] == '#') {
          // The 16 digits after the # are read as one 64-bit number and become the double's bits
          // unchanged.
          std::optional<std::uint64_t> raw = ParseHandle(t.value.substr(1));
          if (!raw) return misfit();
          bits = *raw;
        } else {
          return misfit();
        }
        PutLittle(bits, 8, out);
        break;
      }
      case ValueKind::kInt16:
      case ValueKind::kInt32:
      case ValueKind::kInt64:
      case ValueKind::kBool: {
        std::optional<std::int64_t> v = ParseInt(t.value, kind);
        if (!v) return misfit();
        // Widening a negative number repeats its sign bit, so the low bytes are already its
        // shorter form: -2 in two bytes is FE FF.
        PutLittle(static_cast<std::uint64_t>(*v), static_cast<std::size_t>(FixedSize(kind)), out);
        break;
      }
      case ValueKind::kBinary: {
        // One length byte allows 255 data bytes, hence 510 digits, and two digits make a byte:
        // 0AFF is written as 02 0A FF. This check must stay ahead of the loop, which uses
        // ParseHandle's result without testing it.
        if (t.value.size() % 2 || t.value.size() > 2 * 255 || !ValueFitsCode(t.code, t.value)) return misfit();
        out += static_cast<char>(t.value.size() / 2);
        for (std::size_t i = 0; i < t.value.size(); i += 2)
          out += static_cast<char>(*ParseHandle(t.value.substr(i, 2)));
        break;
      }
      default:
        // A NUL inside the text would end it early, and a reader would take the rest for the next
        // tag's code.
        if (t.value.find('\0') != std::string_view::npos)
          return DxfError{t.line + 1, "a text of group code " + std::to_string(t.code) +
                                          " holds a NUL, which binary DXF cannot hold"};
        out.append(t.value);
        out += '\0';
        break;
    }
    if (IsEof(t.code, t.value)) {
      // From here on later pieces are copied whole, without being read as tags.
      after_eof_ = true;
      out.append(text.substr(t.end));
      break;
    }
  }
  // Carries the line count over, so that errors in the next piece are numbered within the whole
  // text.
  line_ = reader.line() + 1;
  return DxfStatus::Ok();
}

}  // namespace sb::cad::dxf
