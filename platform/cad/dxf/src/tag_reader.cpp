/*
 * Splits drawing text into tags, each a group code line followed by a value line. TagReader::Next
 * first tries QuickCode on the code line and falls back to a full reading that can also word an
 * error; both paths take the value through ReadLine, which moves the position and the line count.
 * Values are views into the text, so the text must outlive the tags. Next does not check a value
 * against its code: the Tag accessors convert on demand through the Parse functions, and
 * ValueFitsCode tests a value by the kind of its code.
 */
#include "cad/dxf/tag_reader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

namespace sb::cad::dxf {

namespace {

// Blanks here are spaces and tabs. A NUL or a stray carriage return stays in the view, so the
// number parsers that call this refuse the value.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A short, printable excerpt of a bad line for messages.
std::string Quote(std::string_view s) {
  std::string out = "\"";
  std::size_t n = 0;
  for (char c : s) {
    // Counts bytes of the input, not of the output: a line of 40 bytes is shown whole, one of 41
    // gets the dots.
    if (++n > 40) {
      out += "...";
      break;
    }
    unsigned char u = static_cast<unsigned char>(c);
    // Bytes from 0x80 up pass unchanged, so text beyond ASCII stays readable; a control byte such
    // as 0x1B is shown as \x1B.
    if (u < 0x20 || u == 0x7f) {
      static const char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

namespace {

// The common short decimals ("10.0", "-2.25", "1234.5678") exactly and fast:
// a mantissa below 2^53 divided by a power of ten up to 10^22 is one correctly
// rounded operation on two exact doubles. Anything else: nullopt, and the
// caller converts in full.
std::optional<double> FastDecimal(std::string_view s) {
  static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  std::size_t i = 0, n = s.size();
  bool negative = false;
  if (i < n && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  std::uint64_t mantissa = 0;
  int digits = 0, fraction = 0;
  bool point = false;
  for (; i < n; ++i) {
    char c = s[i];
    if (c >= '0' && c <= '9') {
      // Fifteen digits keep the mantissa below 2^53 and the fraction count inside the table.
      // Leading zeros count too, which merely sends such a value to the slower conversion.
      if (++digits > 15) return std::nullopt;
      mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
      if (point) ++fraction;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0) return std::nullopt;
  // For "-2.25" the mantissa is 225 with two fraction digits, so 225 / 100 gives 2.25 and the sign
  // goes on last.
  double v = static_cast<double>(mantissa) / kPow10[fraction];
  return negative ? -v : v;
}

}  // namespace

std::optional<double> ParseDouble(std::string_view text) {
  text = TrimBlanks(text);
  if (auto fast = FastDecimal(text)) return fast;
  // from_chars takes no leading plus sign, so it is dropped first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  // Only the plain decimal forms a drawing holds; from_chars would also take
  // "inf" and "nan", which no coordinate or factor can be.
  for (char c : text) {
    // The plus sign is let through for exponents such as "1e+5".
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == 'e' || c == 'E' || c == '+'))
      return std::nullopt;
  }
  double v = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The whole text must be used up: "1.5-2" stops at the second sign and is refused, as is a value
  // too large for a double.
  if (ec != std::errc() || p != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<std::int64_t> ParseInt(std::string_view text, ValueKind kind) {
  text = TrimBlanks(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::int64_t v = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || p != text.data() + text.size()) return std::nullopt;
  // Flags are unsigned in some writers: accept the unsigned range as well.
  switch (kind) {
    case ValueKind::kInt16:
    case ValueKind::kBool:
      // The number comes back as written, without wrapping: 65535 stays 65535 and does not become
      // -1.
      if (v < -32768 || v > 65535) return std::nullopt;
      break;
    case ValueKind::kInt32:
      if (v < -2147483648LL || v > 4294967295LL) return std::nullopt;
      break;
    default:
      break;
  }
  return v;
}

std::optional<std::uint64_t> ParseHandle(std::string_view text) {
  text = TrimBlanks(text);
  // An empty value reads as handle 0, not as a failure, so callers that need a real handle must
  // test for zero.
  if (text.empty()) return 0;
  // Sixteen hexadecimal digits fill 64 bits. Leading zeros count towards the limit, and a "0x"
  // prefix is refused below because the conversion stops at the x.
  if (text.size() > 16) return std::nullopt;
  std::uint64_t v = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v, 16);
  if (ec != std::errc() || p != text.data() + text.size()) return std::nullopt;
  return v;
}

namespace {

// The plain decimal forms a drawing holds, checked without converting:
// [blanks][sign]digits[.digits][e[sign]digits][blanks], a digit somewhere in
// the mantissa. Values with an exponent or very many digits go through the
// full conversion, which also refuses what overflows.
bool FitsDouble(std::string_view s) {
  std::size_t i = 0, n = s.size();
  while (i < n && (s[i] == ' ' || s[i] == '\t')) ++i;
  if (i < n && (s[i] == '-' || s[i] == '+')) ++i;
  std::size_t digits = 0;
  while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i < n && s[i] == '.') {
    ++i;
    while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  // ParseDouble trims blanks itself, so it gets the whole value; it also refuses an exponent
  // without digits, such as "1e".
  if (i < n && (s[i] == 'e' || s[i] == 'E')) return ParseDouble(s).has_value();
  while (i < n && (s[i] == ' ' || s[i] == '\t')) ++i;
  // Fewer than 300 digits without an exponent cannot exceed the largest double, about 1.8e308, so
  // no conversion is needed to rule out overflow.
  return i == n && (digits < 300 || ParseDouble(s).has_value());
}

bool FitsInt(std::string_view s, ValueKind kind) {
  std::size_t i = 0, n = s.size();
  while (i < n && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool negative = false;
  if (i < n && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  std::size_t start = i;
  std::int64_t v = 0;
  while (i < n && s[i] >= '0' && s[i] <= '9' && i - start < 12) v = v * 10 + (s[i++] - '0');
  if (i == start) return false;
  if (i < n && s[i] >= '0' && s[i] <= '9') return ParseInt(s, kind).has_value();  // long: full check
  while (i < n && (s[i] == ' ' || s[i] == '\t')) ++i;
  if (i != n) return false;
  if (negative) v = -v;
  switch (kind) {
    case ValueKind::kInt16:
    case ValueKind::kBool: return v >= -32768 && v <= 65535;
    case ValueKind::kInt32: return v >= -2147483648LL && v <= 4294967295LL;
    default: return true;
  }
}

}  // namespace

namespace {

bool FitsKind(ValueKind kind, std::string_view value) {
  switch (kind) {
    case ValueKind::kText: return true;
    case ValueKind::kDouble: return FitsDouble(value);
    case ValueKind::kInt16:
    case ValueKind::kInt32:
    case ValueKind::kInt64:
    case ValueKind::kBool: return FitsInt(value, kind);
    case ValueKind::kHandle: return ParseHandle(value).has_value();
    case ValueKind::kBinary:
      for (char c : value)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
      return true;
  }
  return true;
}

}  // namespace

// Words the complaint from the kind the code calls for, without testing the value itself. An empty
// `of` leaves out the part naming what the code belongs to.
std::string MisfitMessage(int code, std::string_view value, std::string_view of) {
  return "expected " + std::string(DescribeKind(KindOfCode(code))) + " for group code " + std::to_string(code) +
         (of.empty() ? "" : " of " + std::string(of)) + ", found " + Quote(value);
}

// The line break test comes first because text kinds accept anything else, and a break inside a
// value would shift the pairing of code and value lines once written.
bool ValueFitsCode(int code, std::string_view value) {
  // No value the reader gives holds a line break.
  return value.find('\n') == std::string_view::npos && FitsKind(KindOfCode(code), value);
}

// These accessors give zero for a value that does not parse, which looks the same as a real zero;
// callers that must tell them apart use the Parse functions or ValueFitsCode.
double Tag::AsDouble() const { return ParseDouble(value).value_or(0.0); }
std::int64_t Tag::AsInt() const { return ParseInt(value, ValueKind::kInt64).value_or(0); }
std::uint64_t Tag::AsHandle() const { return ParseHandle(value).value_or(0); }

// False means nothing was left to read. An empty line gives true with an empty view, and so does a
// last line without a line ending give true with its text.
bool TagReader::ReadLine(std::string_view& out) {
  if (pos_ >= text_.size()) return false;
  // Most lines of a drawing are a few bytes long: a plain loop finds their
  // ends sooner than a call to memchr does.
  const char* begin = text_.data() + pos_;
  const char* end = text_.data() + text_.size();
  const char* nl = begin;
  while (nl != end && *nl != '\n') ++nl;
  out = std::string_view(begin, static_cast<std::size_t>(nl - begin));
  if (!out.empty() && out.back() == '\r') out.remove_suffix(1);
  pos_ = nl == end ? text_.size() : static_cast<std::size_t>(nl - text_.data()) + 1;
  ++line_;
  return true;
}

TagReader::Status TagReader::Fail(std::size_t line, std::string message) {
  // The failure sticks: later calls of Next return kError at once, so the first error is the one
  // kept.
  failed_ = true;
  error_ = DxfError{line, std::move(message)};
  return Status::kError;
}

// The group code line as nearly every program writes it, " 10" or "10",
// read in one scan: its code, and the offset just past its line ending; -1
// for anything else, which the full reading takes.
int QuickCode(std::string_view text, std::size_t pos, std::size_t& next) {
  const char* p = text.data() + pos;
  // Eight bytes hold two blanks, four digits and CRLF. The window also bounds the digits read
  // below to eight, which fit an int.
  const char* end = text.data() + std::min(text.size(), pos + 8);
  while (p != end && *p == ' ') ++p;
  int code = 0, digits = 0;
  for (; p != end && *p >= '0' && *p <= '9'; ++p, ++digits) code = code * 10 + (*p - '0');
  if (p != end && *p == '\r') ++p;
  // The end test must come before *p is read. Returning -1 changes no reader state, so the full
  // reading starts again from the same position and words any error.
  if (digits == 0 || digits > 4 || p == end || *p != '\n' || code > kMaxGroupCode) return -1;
  next = static_cast<std::size_t>(p - text.data()) + 1;
  return code;
}

TagReader::Status TagReader::Next(Tag& tag) {
  if (failed_) return Status::kError;
  std::size_t begin = pos_;
  std::size_t after_code = 0;
  if (int quick = QuickCode(text_, pos_, after_code); quick >= 0) {
    // QuickCode bypasses ReadLine, so the code line has to be counted here.
    std::size_t code_line_no = ++line_;
    pos_ = after_code;
    std::string_view value;
    if (!ReadLine(value))
      return Fail(code_line_no + 1, "expected the value of group code " + std::to_string(quick) +
                                        ", found the end of the file (odd number of lines)");
    if (value.size() > kMaxLineLength)
      return Fail(line_, "expected the value of group code " + std::to_string(quick) + ", found a line of " +
                             std::to_string(value.size()) + " bytes");
    // The span from begin to pos_ covers both lines with their endings, which lets a tag be copied
    // back byte for byte.
    tag = Tag{quick, value, code_line_no, begin, pos_};
    return Status::kTag;
  }
  std::string_view code_line;
  // Text ending before a code line is a normal end; ending between a code and its value is an
  // error. A trailing blank line is no end here but a bad group code.
  if (!ReadLine(code_line)) return Status::kEnd;
  std::size_t code_line_no = line_;
  if (code_line.size() > kMaxLineLength)
    return Fail(code_line_no, "expected a group code, found a line of " +
                                  std::to_string(code_line.size()) + " bytes");
  std::string_view digits = TrimBlanks(code_line);
  int code = 0;
  // At most six characters keep the sum below well inside an int.
  bool number = !digits.empty() && digits.size() <= 6;
  std::size_t k = 0;
  bool negative = number && digits[0] == '-';
  if (negative) ++k;
  if (k == digits.size()) number = false;
  for (; number && k < digits.size(); ++k) {
    char c = digits[k];
    if (c < '0' || c > '9') number = false;
    code = code * 10 + (c - '0');
  }
  // Negative numbers are read through so that "-5" is reported as out of range and not as
  // something other than an integer.
  if (negative) code = -code;
  if (!number) return Fail(code_line_no, "expected a group code (an integer), found " + Quote(code_line));
  if (code < 0 || code > kMaxGroupCode)
    return Fail(code_line_no, "expected a group code from 0 to " + std::to_string(kMaxGroupCode) +
                                  ", found " + std::to_string(code));
  std::string_view value;
  if (!ReadLine(value))
    return Fail(code_line_no + 1, "expected the value of group code " + std::to_string(code) +
                                      ", found the end of the file (odd number of lines)");
  if (value.size() > kMaxLineLength)
    return Fail(line_, "expected the value of group code " + std::to_string(code) +
                           ", found a line of " + std::to_string(value.size()) + " bytes");
  // The tag is filled in once both lines are good, so a failed call leaves the caller's tag as it
  // was.
  tag.code = code;
  tag.value = value;
  tag.line = code_line_no;
  tag.begin = begin;
  tag.end = pos_;
  return Status::kTag;
}

}  // namespace sb::cad::dxf
