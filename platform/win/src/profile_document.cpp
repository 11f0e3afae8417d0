/*
 * Splits an INI file's bytes into lines when a Document is built, answers lookups by parsing those
 * lines anew, and joins them again in Bytes. UTF-16 input is held as UTF-8 and turned back on
 * output. Lookups and edits find their section through SectionRange, whose indices hold only until
 * lines_ changes. Nothing here touches a file: the caller reads the bytes, builds the document,
 * edits it, and writes Bytes back when the edit returns true.
 */
#include "profile_document.h"

#include <cstring>

#include "base/text.h"

namespace sb::win::profile {

namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// The result points into the argument's characters, so the string behind it must outlive the view.
std::wstring_view Trim(std::wstring_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// lo and hi are just the first and second byte; big_endian decides which one is the upper half. A
// high surrogate waits at the end of wide until its low one arrives: D83D then DE00 becomes
// 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
std::string Utf16ToUtf8(std::string_view bytes, bool big_endian) {
  std::wstring wide;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    auto lo = static_cast<unsigned char>(bytes[i]), hi = static_cast<unsigned char>(bytes[i + 1]);
    char32_t unit = big_endian ? (lo << 8 | hi) : (hi << 8 | lo);
    if (unit >= 0xDC00 && unit < 0xE000 && !wide.empty() && wide.back() >= 0xD800 && wide.back() < 0xDC00) {
      wide.back() = static_cast<wchar_t>(0x10000 + ((wide.back() - 0xD800) << 10) + (unit - 0xDC00));
      continue;
    }
    wide.push_back(static_cast<wchar_t>(unit));
  }
  return sb::ToUtf8(wide);
}

// Whether the bytes after a UTF-16 mark are UTF-16 that converts both ways
// unchanged: whole code units, every surrogate in its pair. Anything else is
// kept as the bytes it is, so that it is written back as it came.
bool IsCleanUtf16(std::string_view bytes, bool big_endian) {
  if (bytes.size() % 2 != 0) return false;
  bool high = false;
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    auto lo = static_cast<unsigned char>(bytes[i]), hi = static_cast<unsigned char>(bytes[i + 1]);
    char32_t unit = big_endian ? (lo << 8 | hi) : (hi << 8 | lo);
    const bool is_high = unit >= 0xD800 && unit < 0xDC00, is_low = unit >= 0xDC00 && unit < 0xE000;
    // A low surrogate must stand right after a high one and nowhere else, so both a lone low and a
    // high followed by something else fail here. A high one at the very end is caught by the
    // return below.
    if (is_low != high) return false;
    high = is_high;
  }
  return !high;
}

std::string Utf8ToUtf16(std::string_view text, bool big_endian) {
  std::string out;
  auto put = [&](char32_t unit) {
    char lo = static_cast<char>(unit & 0xFF), hi = static_cast<char>(unit >> 8);
    out += big_endian ? std::string{hi, lo} : std::string{lo, hi};
  };
  for (wchar_t c : sb::FromUtf8(text)) {
    auto code = static_cast<char32_t>(c);
    if (code >= 0x10000) {
      // The reverse of the joining in Utf16ToUtf8: 0x1F600 less 0x10000 is 0xF600, which gives
      // D800 + 3D and DC00 + 200.
      put(0xD800 + ((code - 0x10000) >> 10));
      put(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      put(code);
    }
  }
  return out;
}

}  // namespace

Document::Document(std::string_view raw) {
  std::string decoded;
  std::string_view bytes = raw;
  if (raw.size() >= 2 && (raw.substr(0, 2) == "\xFF\xFE" || raw.substr(0, 2) == "\xFE\xFF") &&
      IsCleanUtf16(raw.substr(2), raw[0] == '\xFE')) {
    utf16_ = raw[0] == '\xFF' ? Utf16::Little : Utf16::Big;
    decoded = Utf16ToUtf8(raw.substr(2), utf16_ == Utf16::Big);
    // bytes now views decoded, which must therefore live until the loop below has copied the lines
    // out.
    bytes = decoded;
  }
  if (bytes.size() >= 3 && std::memcmp(bytes.data(), "\xEF\xBB\xBF", 3) == 0) {
    bom_ = "\xEF\xBB\xBF";
    bytes.remove_prefix(3);
  }
  bool end_seen = false;
  while (!bytes.empty()) {
    auto cut = bytes.find('\n');
    Line line;
    if (cut == std::string_view::npos) {
      line.text = bytes;
      bytes = {};
    } else {
      line.text = bytes.substr(0, cut);
      line.end = "\n";
      // Only a carriage return right before the newline belongs to the line end; one elsewhere
      // stays in the text and is written back with it.
      if (!line.text.empty() && line.text.back() == '\r') {
        line.text.pop_back();
        line.end = "\r\n";
      }
      bytes.remove_prefix(cut + 1);
      if (!end_seen) line_end_ = line.end;  // new lines follow the file's first line end
      end_seen = true;
    }
    lines_.push_back(std::move(line));
  }
}

std::string Document::Bytes() const {
  std::string out = bom_;
  for (const auto& line : lines_) out += line.text + line.end;
  if (utf16_ == Utf16::None) return out;
  return (utf16_ == Utf16::Little ? "\xFF\xFE" : "\xFE\xFF") + Utf8ToUtf16(out, utf16_ == Utf16::Big);
}

// Blank lines, ';' comments and lines without '=' come back as Other, which lookups skip and Bytes
// still writes. The first '=' splits an entry, so "a=b=c" has the name "a" and the value "b=c".
// Text after the ']' of a header is ignored.
Document::Parsed Document::Parse(const Line& line) {
  std::wstring wide = sb::FromUtf8(line.text);
  std::wstring_view text = Trim(wide);
  Parsed parsed;
  if (text.empty() || text.front() == L';') return parsed;
  if (text.front() == L'[') {
    // Windows takes an unclosed "[name" as a section too.
    std::wstring_view name = text.substr(1, text.find(L']') == std::wstring_view::npos ? std::wstring_view::npos
                                                                                       : text.find(L']') - 1);
    parsed.kind = Kind::Section;
    parsed.name = Trim(name);
    return parsed;
  }
  auto eq = text.find(L'=');
  if (eq == std::wstring_view::npos) return parsed;
  parsed.kind = Kind::Entry;
  parsed.name = Trim(text.substr(0, eq));
  parsed.value = Trim(text.substr(eq + 1));
  return parsed;
}

std::size_t Document::SectionEnd(std::size_t header) const {
  std::size_t i = header + 1;
  while (i < lines_.size() && Parse(lines_[i]).kind != Kind::Section) ++i;
  return i;
}

// Only the first section of that name counts; entries under a later header with the same name are
// not seen by Get, Keys, Set or DeleteKey. The header itself is at first - 1.
std::optional<std::pair<std::size_t, std::size_t>> Document::SectionRange(std::wstring_view section) const {
  std::wstring_view wanted = Trim(section);
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    Parsed parsed = Parse(lines_[i]);
    if (parsed.kind == Kind::Section && sb::EqualsNoCase(parsed.name, wanted))
      return std::make_pair(i + 1, SectionEnd(i));
  }
  return std::nullopt;
}

std::optional<std::wstring> Document::Get(std::wstring_view section, std::wstring_view key) const {
  auto range = SectionRange(section);
  if (!range) return std::nullopt;
  std::wstring_view wanted = Trim(key);
  for (std::size_t i = range->first; i < range->second; ++i) {
    Parsed parsed = Parse(lines_[i]);
    if (parsed.kind != Kind::Entry || !sb::EqualsNoCase(parsed.name, wanted)) continue;
    std::wstring& v = parsed.value;
    // The length check keeps a value that is one lone quote from being taken as a pair. Quotes
    // that differ, as in "a', stay.
    if (v.size() >= 2 && (v.front() == L'"' || v.front() == L'\'') && v.back() == v.front())
      v = v.substr(1, v.size() - 2);
    return v;
  }
  return std::nullopt;
}

std::vector<std::wstring> Document::Sections() const {
  std::vector<std::wstring> names;
  for (const auto& line : lines_) {
    Parsed parsed = Parse(line);
    if (parsed.kind != Kind::Section) continue;
    // Repeated sections are listed once, in the spelling of the first.
    bool known = false;
    for (const auto& n : names) known = known || sb::EqualsNoCase(n, parsed.name);
    if (!known) names.push_back(parsed.name);
  }
  return names;
}

// Unlike Sections, this keeps repeated names. A missing section gives an empty list.
std::vector<std::wstring> Document::Keys(std::wstring_view section) const {
  std::vector<std::wstring> keys;
  auto range = SectionRange(section);
  if (!range) return keys;
  for (std::size_t i = range->first; i < range->second; ++i) {
    Parsed parsed = Parse(lines_[i]);
    if (parsed.kind == Kind::Entry) keys.push_back(parsed.name);
  }
  return keys;
}

// Must run before a line is added after this one; without a line end the two would be joined into
// one line.
void Document::EndLastLine(std::size_t index) {
  if (index < lines_.size() && lines_[index].end.empty()) lines_[index].end = line_end_;
}

// The key is trimmed but the value is stored as given. Line breaks in either would split the
// entry, so the caller has to refuse them first.
bool Document::Set(std::wstring_view section, std::wstring_view key, std::wstring_view value) {
  std::string new_entry = sb::ToUtf8(Trim(key)) + "=" + sb::ToUtf8(value);
  auto range = SectionRange(section);
  if (!range) {
    if (!lines_.empty()) {
      EndLastLine(lines_.size() - 1);
      // A blank line sets the new section apart, unless the file already ends with one.
      if (Trim(sb::FromUtf8(lines_.back().text)).size() != 0) lines_.push_back(Line{"", line_end_});
    }
    lines_.push_back(Line{"[" + sb::ToUtf8(Trim(section)) + "]", line_end_});
    lines_.push_back(Line{new_entry, line_end_});
    return true;
  }
  std::wstring_view wanted = Trim(key);
  std::size_t insert_after = range->first - 1;  // the header
  for (std::size_t i = range->first; i < range->second; ++i) {
    Parsed parsed = Parse(lines_[i]);
    if (parsed.kind != Kind::Entry) continue;
    // Remembering the last entry puts a new key right behind it, ahead of blank lines or comments
    // that close the section. With no entries it goes right under the header.
    insert_after = i;
    if (!sb::EqualsNoCase(parsed.name, wanted)) continue;
    // Keep the line's own spelling and spacing up to the value.
    std::string& text = lines_[i].text;
    // Parse found an '=' in this line, so find succeeds. With the value "new", "Key =  old"
    // becomes "Key =  new"; quotes around the old value are replaced with it.
    std::size_t start = text.find('=') + 1;
    while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
    std::string updated = text.substr(0, start) + sb::ToUtf8(value);
    if (updated == text) return false;
    text = std::move(updated);
    return true;
  }
  EndLastLine(insert_after);
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insert_after) + 1, Line{new_entry, line_end_});
  return true;
}

bool Document::DeleteKey(std::wstring_view section, std::wstring_view key) {
  auto range = SectionRange(section);
  if (!range) return false;
  std::wstring_view wanted = Trim(key);
  bool changed = false;
  // Going backwards, an erase moves only lines already visited. Repeats of the key within the
  // section are all removed.
  for (std::size_t i = range->second; i-- > range->first;) {
    Parsed parsed = Parse(lines_[i]);
    if (parsed.kind == Kind::Entry && sb::EqualsNoCase(parsed.name, wanted)) {
      lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
      changed = true;
    }
  }
  return changed;
}

bool Document::DeleteSection(std::wstring_view section) {
  bool changed = false;
  // Erasing shifts the indices, so the section is looked up again each time until no header of
  // that name is left. Comments inside the section go with it.
  while (auto range = SectionRange(section)) {
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(range->first) - 1,
                 lines_.begin() + static_cast<std::ptrdiff_t>(range->second));
    changed = true;
  }
  return changed;
}

}  // namespace sb::win::profile
