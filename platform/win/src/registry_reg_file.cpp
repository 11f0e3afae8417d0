/*
 * Turns a hive's text in the .reg format into a key tree and a tree back into text. ParseHive
 * decodes the bytes to wide text, splits it into lines and hands them to Parser, which builds the
 * tree by applying one operation per key or value line. Reading is strict: the first refused line
 * gives a ParseError with its line number and no tree. FormatHive walks the tree recursively and
 * picks a form for each value that the parser takes back. String data is held as wchar_t units in
 * memory but as UTF-16 bytes in hex lists, so both directions convert it.
 */
#include "registry_reg_file.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

#include "base/text.h"
#include "win/winreg.h"

namespace sb::win::reg {

namespace {

// Written by FormatHive and compared exactly, case included, by Parser::Run, so a change here
// makes files already on disk count as damaged.
constexpr std::wstring_view kHeader = L"Windows Registry Editor Version 5.00";

bool IsScalar(std::uint32_t c) { return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF); }
bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

std::wstring_view TrimLeft(std::wstring_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return s;
}
std::wstring_view TrimRight(std::wstring_view s) {
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}
std::wstring_view Trim(std::wstring_view s) { return TrimRight(TrimLeft(s)); }

// The length test comes first, so a shorter `s` is refused instead of being compared with a cut
// prefix.
bool StartsWithNoCase(std::wstring_view s, std::wstring_view prefix) {
  return s.size() >= prefix.size() && sb::EqualsNoCase(s.substr(0, prefix.size()), prefix);
}

// Strict UTF-8 check: a hive with bytes that are not UTF-8 is damaged, and
// reading it with replacement characters would write the damage back.
bool IsValidUtf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  while (p < end) {
    unsigned char b = *p;
    // The lead byte's high bits give the number of bytes that follow: 0xC3 >> 5 is 6, so one. A
    // stray continuation byte such as 0x80 matches no pattern and gives -1.
    int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
    // `end - p` counts the lead byte too, so it must exceed `extra`; this keeps p[i] below inside
    // the line when a sequence is cut short.
    if (extra < 0 || end - p <= extra) return false;
    std::uint32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    for (int i = 1; i <= extra; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      c = (c << 6) | (p[i] & 0x3F);
    }
    static constexpr std::uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // Refuses overlong forms, surrogates and values above 0x10FFFF. C0 AF decodes to 0x2F, below
    // the 0x80 a two-byte form must reach; ED A0 80 decodes to 0xD800.
    if (c < kMin[extra] || !IsScalar(c)) return false;
    p += extra + 1;
  }
  return true;
}

// Converts stored string data to UTF-16 units for a hex list, nulls included. Bytes past the last
// whole wchar_t are not converted; IsStorableString tells whether data has such a remainder.
std::vector<std::uint16_t> ToUtf16(const std::vector<BYTE>& data) {
  std::vector<std::uint16_t> out;
  std::size_t n = data.size() / sizeof(wchar_t);
  for (std::size_t i = 0; i < n; ++i) {
    wchar_t wc;
    std::memcpy(&wc, data.data() + i * sizeof(wchar_t), sizeof wc);
    auto c = static_cast<std::uint32_t>(wc);
    if (c > 0x10FFFF) c = 0xFFFD;
    if (c >= 0x10000) {
      // Splits the 20 bits left after the subtraction into two halves: 0x1F600 leaves 0xF600,
      // which gives 0xD83D and 0xDE00.
      c -= 0x10000;
      out.push_back(static_cast<std::uint16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<std::uint16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<std::uint16_t>(c));
    }
  }
  return out;
}

// The inverse of the copying in IsPlainText: the bytes are the wchar_t units in the machine's own
// order. No null is added, so ValueLine appends one before calling this for quoted text.
std::vector<BYTE> WideBytes(std::wstring_view units) {
  std::vector<BYTE> out(units.size() * sizeof(wchar_t));
  if (!units.empty()) std::memcpy(out.data(), units.data(), out.size());
  return out;
}

// Joins surrogate pairs into one wchar_t, so the result can be shorter than `n`: 0xD83D 0xDE00
// becomes the single unit 0x1F600. Nulls are kept as ordinary units, which REG_MULTI_SZ data
// needs.
std::wstring FromUtf16(const std::uint16_t* units, std::size_t n) {
  std::wstring out;
  for (std::size_t i = 0; i < n; ++i) {
    std::uint32_t c = units[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;  // a lone surrogate has no wchar_t form here
    }
    out.push_back(static_cast<wchar_t>(c));
  }
  return out;
}

bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// ---- reading ----

class Parser {
 public:
  Parser(std::vector<std::wstring> lines, std::wstring_view root_name)
      : lines_(std::move(lines)), root_name_(root_name) {}

  // Returns the whole tree or the first refusal. Text with nothing but blank lines and comments
  // gives an empty tree even without a header, so an empty file is a valid hive. The tree is moved
  // out, which is why this runs only on an expiring Parser.
  sb::Result<Key, ParseError> Run() && {
    bool header_seen = false;
    for (index_ = 0; index_ < lines_.size(); ++index_) {
      std::wstring_view line = Trim(lines_[index_]);
      if (line.empty() || line.front() == L';') continue;
      if (!header_seen) {
        if (line != kHeader) {
          Fail("the first line is not \"Windows Registry Editor Version 5.00\"");
          return std::move(*error_);
        }
        header_seen = true;
        continue;
      }
      bool read = line.front() == L'['                          ? KeyLine(line)
                  : line.front() == L'"' || line.front() == L'@' ? ValueLine(line)
                                                                 : Fail("neither a [key] line, a value nor a comment");
      if (!read) return std::move(*error_);
    }
    return std::move(root_);
  }

 private:
  // The steps below return false once a line is refused; the first refusal
  // is kept here with its line.
  bool Fail(std::string reason) {
    // index_ counts from 0 and reported lines from 1. Inside a continued hex list index_ has
    // already moved on, so the error names the last line gathered, not the one where the value
    // began.
    error_ = ParseError{static_cast<int>(index_) + 1, std::move(reason)};
    return false;
  }

  // Only the outer brackets are removed, so a key name may itself contain ']'. A '-' marks a
  // deletion only directly after '[', since an ordinary path starts with the root name there.
  bool KeyLine(std::wstring_view line) {
    if (line.back() != L']') return Fail("a key line does not end with ']'");
    std::wstring_view inner = line.substr(1, line.size() - 2);
    bool remove = !inner.empty() && inner.front() == L'-';
    if (remove) inner.remove_prefix(1);
    Path path;
    bool first = true;
    std::wstring_view rest = inner;
    while (true) {
      auto cut = rest.find(L'\\');
      // With no backslash left, `cut` is npos and the part is the whole rest. The first part must
      // be the root name and stays out of `path`: ROOT\Software\App gives {Software, App}, and
      // ROOT alone an empty path.
      std::wstring_view part = rest.substr(0, cut);
      if (first) {
        if (!sb::EqualsNoCase(part, root_name_)) return Fail("the key is not under " + sb::ToUtf8(root_name_));
        first = false;
      } else {
        if (part.empty()) return Fail("the key path has an empty name");
        if (part.size() > kMaxKeyNameLength) return Fail("a key name is longer than 255 characters");
        path.emplace_back(part);
        if (path.size() > kMaxKeyDepth) return Fail("the key path is deeper than 512 levels");
      }
      if (cut == std::wstring_view::npos) break;
      rest.remove_prefix(cut + 1);
    }
    if (remove) {
      Apply(root_, DeleteTreeOp{path, false});
      // With the key deleted there is nothing to put values in, so ValueLine refuses values until
      // the next key line.
      current_ = std::nullopt;
    } else {
      // Created even if no value follows, so that a key without values survives a write and a
      // read.
      FindOrCreate(root_, path);
      current_ = std::move(path);
    }
    return true;
  }

  // Reads a quoted string at the start of `s`, advancing past it.
  bool QuotedString(std::wstring_view& s, std::wstring& out) {
    s.remove_prefix(1);  // the opening quote
    while (!s.empty()) {
      wchar_t c = s.front();
      s.remove_prefix(1);
      if (c == L'"') return true;
      if (c == L'\\') {
        if (s.empty() || (s.front() != L'\\' && s.front() != L'"'))
          return Fail("a '\\' in a quoted text is not followed by '\\' or '\"'");
        c = s.front();
        s.remove_prefix(1);
      }
      out.push_back(c);
    }
    return Fail("a quoted text has no closing '\"'");
  }

  bool ValueLine(std::wstring_view line) {
    if (!current_) return Fail("a value before any [key] line");
    std::wstring name;
    // '@' stands for the value with the empty name, the way AppendValue writes it.
    if (line.front() == L'@') {
      line.remove_prefix(1);
    } else if (!QuotedString(line, name)) {
      return false;
    }
    line = TrimLeft(line);
    if (line.empty() || line.front() != L'=') return Fail("a value name is not followed by '='");
    line = Trim(line.substr(1));

    Value value;
    value.name = std::move(name);
    if (!line.empty() && line.front() == L'"') {
      std::wstring text;
      if (!QuotedString(line, text)) return false;
      if (!Trim(line).empty()) return Fail("text after the closing '\"' of a value");
      // The quoted form leaves out the terminating null, but the stored data includes it;
      // IsPlainText relies on the same rule when writing.
      text.push_back(L'\0');
      value.type = REG_SZ;
      value.data = WideBytes(text);
    } else if (line == L"-") {
      Apply(root_, DeleteValueOp{*current_, value.name});
      return true;
    } else if (StartsWithNoCase(line, L"dword:")) {
      std::wstring_view digits = line.substr(6);
      // Eight digits are the most that fit in 32 bits, so the sum below cannot overflow. dword:1f
      // gives 1 * 16 + 15 = 31.
      if (digits.empty() || digits.size() > 8) return Fail("a dword value needs 1 to 8 hex digits");
      std::uint32_t number = 0;
      for (wchar_t c : digits) {
        int d = HexDigit(c);
        if (d < 0) return Fail("a dword value needs 1 to 8 hex digits");
        number = number * 16 + static_cast<std::uint32_t>(d);
      }
      value.type = REG_DWORD;
      value.data.resize(4);
      std::memcpy(value.data.data(), &number, 4);
    } else if (StartsWithNoCase(line, L"hex")) {
      if (!HexValue(line.substr(3), value)) return false;
    } else {
      return Fail("a value is not \"text\", dword:, hex: or hex(type):");
    }
    Apply(root_, SetValueOp{*current_, std::move(value)});
    return true;
  }

  static int HexDigit(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
  }

  // Reads what follows "hex": an optional type in parentheses, itself in hex, then ':' and the
  // bytes. hex(2):41,00,00,00 gives type 2 and the units 0x0041 and 0, stored as two wchar_t. An
  // empty list is valid and gives empty data.
  bool HexValue(std::wstring_view s, Value& value) {
    DWORD type = REG_BINARY;
    if (!s.empty() && s.front() == L'(') {
      auto close = s.find(L')');
      std::wstring_view digits = s.substr(1, close == std::wstring_view::npos ? 0 : close - 1);
      if (close == std::wstring_view::npos || digits.empty() || digits.size() > 8)
        return Fail("hex( is not followed by a type number and ')'");
      type = 0;
      for (wchar_t c : digits) {
        int d = HexDigit(c);
        if (d < 0) return Fail("hex( is not followed by a type number and ')'");
        type = type * 16 + static_cast<DWORD>(d);
      }
      s.remove_prefix(close + 1);
    }
    if (s.empty() || s.front() != L':') return Fail("hex value without ':'");
    s.remove_prefix(1);

    // Gather the continuation lines of a long list.
    std::wstring list(TrimRight(s));
    while (!list.empty() && list.back() == L'\\') {
      list.pop_back();
      if (index_ + 1 >= lines_.size()) return Fail("a hex list continues past the end of the file");
      // Moves the index that Run loops over, so the lines joined here are not read again as lines
      // of their own.
      ++index_;
      list += Trim(lines_[index_]);
    }

    std::vector<BYTE> bytes;
    std::wstring_view rest = Trim(list);
    while (!rest.empty()) {
      auto comma = rest.find(L',');
      std::wstring_view token = Trim(rest.substr(0, comma));
      // Two adjacent commas give an empty token and are refused; a single comma at the very end is
      // accepted below.
      if (token.empty() || token.size() > 2) return Fail("a hex list item is not one byte in hex");
      int value_of_token = 0;
      for (wchar_t c : token) {
        int d = HexDigit(c);
        if (d < 0) return Fail("a hex list item is not one byte in hex");
        value_of_token = value_of_token * 16 + d;
      }
      bytes.push_back(static_cast<BYTE>(value_of_token));
      if (comma == std::wstring_view::npos) break;
      rest.remove_prefix(comma + 1);
      rest = TrimLeft(rest);
      if (rest.empty()) break;  // a trailing comma
    }

    value.type = type;
    // String types hold UTF-16 in the file, low byte first, and two bytes make one unit. Other
    // types keep their bytes as listed.
    if (IsStringType(type)) {
      if (bytes.size() % 2 != 0) return Fail("string data in hex has an odd number of bytes");
      std::vector<std::uint16_t> units(bytes.size() / 2);
      for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<std::uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
      value.data = WideBytes(FromUtf16(units.data(), units.size()));
    } else {
      value.data = std::move(bytes);
    }
    return true;
  }

  std::vector<std::wstring> lines_;
  // A view, not a copy: the caller's root name must outlive the parser.
  std::wstring_view root_name_;
  Key root_;
  std::size_t index_ = 0;
  // The key that value lines belong to; empty before the first key line and after a deletion.
  std::optional<Path> current_;
  std::optional<ParseError> error_;
};

// Accepts \n and \r\n endings. Text ending in a newline gives a last empty line, and empty text
// gives one empty line, which Run skips.
std::vector<std::wstring> SplitLines(std::wstring_view text) {
  std::vector<std::wstring> lines;
  while (true) {
    auto cut = text.find(L'\n');
    std::wstring_view line = text.substr(0, cut);
    if (!line.empty() && line.back() == L'\r') line.remove_suffix(1);
    lines.emplace_back(line);
    if (cut == std::wstring_view::npos) break;
    text.remove_prefix(cut + 1);
  }
  return lines;
}

// ---- writing ----

void AppendQuoted(std::string& out, std::wstring_view text) {
  out.push_back('"');
  for (wchar_t c : text) {
    if (c == L'\\' || c == L'"') out.push_back('\\');
    out += sb::ToUtf8(std::wstring_view(&c, 1));
  }
  out.push_back('"');
}

// A REG_SZ that reads back identically from "text" form: one terminating
// null, no other, nothing that would break the line.
bool IsPlainText(const Value& v, std::wstring& text) {
  // The size tests keep text.back() valid and the copy free of a partial wchar_t. Whatever fails
  // here is written as hex(1): instead, so `text` matters only when this returns true.
  if (v.type != REG_SZ || v.data.size() < sizeof(wchar_t) || v.data.size() % sizeof(wchar_t) != 0) return false;
  text.assign(v.data.size() / sizeof(wchar_t), L'\0');
  std::memcpy(text.data(), v.data.data(), v.data.size());
  if (text.back() != L'\0') return false;
  text.pop_back();
  for (wchar_t c : text)
    if ((c < 0x20 && c != L'\t') || !IsScalar(static_cast<std::uint32_t>(c))) return false;
  return true;
}

// `line_start` is the offset in `out` where the value's line begins, so the name and prefix count
// towards the width. Lines break before an item that would pass 79 bytes, leaving room for the
// backslash.
void AppendHexList(std::string& out, std::size_t line_start, const std::vector<BYTE>& bytes) {
  static const char* kDigits = "0123456789abcdef";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::string token{kDigits[bytes[i] >> 4], kDigits[bytes[i] & 0xF]};
    if (i + 1 < bytes.size()) token.push_back(',');
    if (out.size() - line_start + token.size() > 79) {
      out += "\\\n  ";
      // Counts the two spaces of indent as part of the new line. It then takes 25 items with
      // commas, 2 + 25 * 3 = 77, as one more with its comma would make 80.
      line_start = out.size() - 2;
    }
    out += token;
  }
}

void AppendValue(std::string& out, const Value& v) {
  std::size_t line_start = out.size();
  if (v.name.empty())
    out.push_back('@');
  else
    AppendQuoted(out, v.name);
  out.push_back('=');
  std::wstring text;
  if (IsPlainText(v, text)) {
    AppendQuoted(out, text);
  } else if (v.type == REG_DWORD && v.data.size() == 4) {
    std::uint32_t number;
    std::memcpy(&number, v.data.data(), 4);
    char digits[16];
    std::snprintf(digits, sizeof digits, "dword:%08x", number);
    out += digits;
  } else {
    char prefix[32];
    if (v.type == REG_BINARY)
      std::snprintf(prefix, sizeof prefix, "hex:");
    else
      std::snprintf(prefix, sizeof prefix, "hex(%x):", static_cast<unsigned>(v.type));
    out += prefix;
    if (IsStringType(v.type)) {
      std::vector<BYTE> bytes;
      for (std::uint16_t unit : ToUtf16(v.data)) {
        bytes.push_back(static_cast<BYTE>(unit & 0xFF));
        bytes.push_back(static_cast<BYTE>(unit >> 8));
      }
      AppendHexList(out, line_start, bytes);
    } else {
      AppendHexList(out, line_start, v.data);
    }
  }
  out.push_back('\n');
}

// Writes a key before its subkeys, each under its full path. The root gets a section only when it
// has values, while other keys always get one, or empty keys would be lost.
void AppendKey(std::string& out, const Key& key, const std::string& path, bool is_root) {
  if (!is_root || !key.values.empty()) {
    out += "[" + path + "]\n";
    for (const auto& v : key.values) AppendValue(out, v);
    out += "\n";
  }
  for (const auto& [name, child] : key.subkeys) AppendKey(out, *child, path + "\\" + sb::ToUtf8(child->name), false);
}

}  // namespace

sb::Result<Key, ParseError> ParseHive(std::string_view bytes, std::wstring_view root_name) {
  std::wstring text;
  // FF FE marks UTF-16 with the low byte first; anything else is taken as UTF-8, with or without
  // its own byte order mark.
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    bytes.remove_prefix(2);
    if (bytes.size() % 2 != 0) return ParseError{1, "a UTF-16 file with an odd number of bytes"};
    std::vector<std::uint16_t> units(bytes.size() / 2);
    for (std::size_t i = 0; i < units.size(); ++i)
      units[i] = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                            (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    text = FromUtf16(units.data(), units.size());
  } else {
    if (bytes.size() >= 3 && std::memcmp(bytes.data(), "\xEF\xBB\xBF", 3) == 0) bytes.remove_prefix(3);
    int line = 1;
    std::string_view rest = bytes;
    while (true) {
      // Checked line by line only to have a line number for the error. Cutting at '\n' cannot
      // split a character, as that byte does not occur inside a multi-byte UTF-8 sequence.
      auto cut = rest.find('\n');
      if (!IsValidUtf8(rest.substr(0, cut))) return ParseError{line, "the line is not valid UTF-8"};
      if (cut == std::string_view::npos) break;
      rest.remove_prefix(cut + 1);
      ++line;
    }
    text = sb::FromUtf8(bytes);
  }
  // Hex lists spell nulls as digits, so a raw null is damage. The text is split here only to find
  // its line.
  if (text.find(L'\0') != std::wstring::npos) {
    auto lines = SplitLines(text);
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].find(L'\0') != std::wstring::npos) return ParseError{static_cast<int>(i) + 1, "a null character"};
  }
  return Parser(SplitLines(text), root_name).Run();
}

std::string FormatHive(const Key& root, std::wstring_view root_name) {
  std::string out = sb::ToUtf8(kHeader);
  out += "\n\n";
  AppendKey(out, root, sb::ToUtf8(root_name), true);
  return out;
}

// Tells whether string data comes back unchanged from the file. A partial wchar_t would be dropped
// by ToUtf16, a surrogate would not return as it was, and a unit above 0x10FFFF would become
// 0xFFFD. Nulls are allowed, and empty data passes.
bool IsStorableString(const std::vector<BYTE>& data) {
  if (data.size() % sizeof(wchar_t) != 0) return false;
  for (std::size_t i = 0; i < data.size(); i += sizeof(wchar_t)) {
    wchar_t wc;
    std::memcpy(&wc, data.data() + i, sizeof wc);
    if (!IsScalar(static_cast<std::uint32_t>(wc))) return false;
  }
  return true;
}

// A line break in a name would split its line in the file, and a null would make ParseHive refuse
// the whole hive. Length, emptiness and backslashes are not checked here.
bool IsStorableName(std::wstring_view name) {
  for (wchar_t c : name)
    if (c == L'\0' || c == L'\r' || c == L'\n' || !IsScalar(static_cast<std::uint32_t>(c))) return false;
  return true;
}

}  // namespace sb::win::reg
