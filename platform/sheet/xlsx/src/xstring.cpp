/*
 * Converts text to and from the _xHHHH_ form, in wide characters and in UTF-8. EncodeXString and
 * DecodeXString apply that form alone and leave markup characters as they are, while the two
 * Append functions also escape those and add to a buffer the caller owns. EscapeAt decides what
 * counts as a sequence on both ways, which is what lets encoded text decode to what it was.
 */
#include "xstring.h"

#include <cstdint>
#include <cstdio>

#include "base/text.h"

namespace sb::sheet::xlsx {

namespace {

bool IsHex(wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F'); }

// "_xHHHH_" at position i.
bool EscapeAt(std::wstring_view t, std::size_t i) {
  // A sequence takes seven characters, with a lower-case x and exactly four hexadecimal digits of
  // either case.
  if (i + 7 > t.size() || t[i] != L'_' || t[i + 1] != L'x' || t[i + 6] != L'_') return false;
  for (std::size_t k = 2; k < 6; ++k)
    if (!IsHex(t[i + k])) return false;
  return true;
}

// A carriage return is an XML character, but parsers turn a literal one into a
// line feed: it travels escaped, as the spreadsheet writes it.
bool Escaped(wchar_t c) { return c == 0xD; }

// The gaps leave out most control characters, the surrogates from 0xD800 to 0xDFFF, and 0xFFFE and
// 0xFFFF.
bool XmlAllowed(wchar_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

}  // namespace

std::string EncodeXString(std::wstring_view text) {
  // Most text needs no escape, so a first look saves building a second string.
  bool plain = true;
  for (std::size_t i = 0; i < text.size() && plain; ++i)
    plain = XmlAllowed(text[i]) && !Escaped(text[i]) && !(text[i] == L'_' && EscapeAt(text, i));
  if (plain) return ToUtf8(text);
  std::wstring out;
  out.reserve(text.size() + 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    wchar_t c = text[i];
    // Four digits reach only up to 0xFFFF; a disallowed value above that becomes U+FFFD further
    // down. A carriage return comes out as _x000D_, which with its terminator fills the buffer of
    // 8.
    if ((!XmlAllowed(c) || Escaped(c)) && c <= 0xFFFF) {
      wchar_t buf[8];
      std::swprintf(buf, 8, L"_x%04X_", static_cast<unsigned>(c));
      out += buf;
    } else if (c == L'_' && EscapeAt(text, i)) {
      // Only the underscore is replaced and the rest follows as plain text: "_x0041_" becomes
      // "_x005F_x0041_", which decodes to "_x0041_" and not to "A".
      out += L"_x005F_";
    } else {
      out.push_back(XmlAllowed(c) ? c : L'\xFFFD');
    }
  }
  return ToUtf8(out);
}

std::wstring DecodeXString(std::string_view utf8) {
  std::wstring t = FromUtf8(utf8);
  if (t.find(L"_x") == std::wstring::npos) return t;
  std::wstring out;
  out.reserve(t.size());
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (EscapeAt(t, i)) {
      out.push_back(static_cast<wchar_t>(std::wcstoul(t.substr(i + 2, 4).c_str(), nullptr, 16)));
      // With the loop's own step this passes all seven characters. What was decoded is not looked
      // at again, so it cannot start another sequence.
      i += 6;
    } else {
      out.push_back(t[i]);
    }
  }
  return out;
}

void AppendXmlText(std::string& out, std::wstring_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    wchar_t c = text[i];
    // In this branch `continue` goes on to the next character, while `break` only leaves the
    // switch for the control character test below.
    if (c < 0x80) {
      switch (c) {
        case L'&': out += "&amp;"; continue;
        case L'<': out += "&lt;"; continue;
        case L'>': out += "&gt;"; continue;
        case L'"': out += "&quot;"; continue;
        case L'_':
          if (EscapeAt(text, i)) {
            out += "_x005F_";
            continue;
          }
          break;
        default: break;
      }
      if (!XmlAllowed(c) || Escaped(c)) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "_x%04X_", static_cast<unsigned>(c));
        out += buf;
      } else {
        out.push_back(static_cast<char>(c));
      }
      continue;
    }
    if (!XmlAllowed(c)) {
      if (c <= 0xFFFF) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "_x%04X_", static_cast<unsigned>(c));
        out += buf;
      } else {
        out += "\xEF\xBF\xBD";  // U+FFFD
      }
      continue;
    }
    // UTF-8 is built by hand: each case writes the leading bytes and the last byte is shared after
    // them. U+20AC gives E2, 82 and then AC.
    auto u = static_cast<std::uint32_t>(c);
    if (u < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (u >> 6)));
    } else if (u < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (u >> 12)));
      out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (u >> 18)));
      out.push_back(static_cast<char>(0x80 | ((u >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
    }
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  }
}

// Copies unchanged bytes in runs rather than one at a time. For "a<b" the run "a" is flushed at
// index 1, the escape is added, `plain` moves to 2, and the last flush adds "b".
void AppendXmlTextUtf8(std::string& out, std::string_view t) {
  auto escape_at = [&t](std::size_t i) {
    if (i + 7 > t.size() || t[i] != '_' || t[i + 1] != 'x' || t[i + 6] != '_') return false;
    for (std::size_t k = 2; k < 6; ++k)
      if (!IsHex(static_cast<unsigned char>(t[i + k]))) return false;
    return true;
  };
  std::size_t plain = 0;  // start of the bytes not yet copied
  auto flush = [&](std::size_t i) { out.append(t.data() + plain, i - plain); };
  for (std::size_t i = 0; i < t.size(); ++i) {
    const auto b = static_cast<unsigned char>(t[i]);
    const char* replacement = nullptr;
    char hex[8];
    std::size_t skip = 1;
    if (b == '&') replacement = "&amp;";
    else if (b == '<') replacement = "&lt;";
    else if (b == '>') replacement = "&gt;";
    else if (b == '"') replacement = "&quot;";
    else if (b == '_' && escape_at(i)) replacement = "_x005F_";
    else if (b < 0x20 && b != 0x9 && b != 0xA) {
      std::snprintf(hex, sizeof hex, "_x%04X_", b);
      replacement = hex;
    } else if (b == 0xEF && i + 2 < t.size() && static_cast<unsigned char>(t[i + 1]) == 0xBF &&
               (static_cast<unsigned char>(t[i + 2]) & 0xFE) == 0xBE) {
      replacement = static_cast<unsigned char>(t[i + 2]) == 0xBE ? "_xFFFE_" : "_xFFFF_";  // not XML characters
      skip = 3;
    }
    if (!replacement) continue;
    flush(i);
    out += replacement;
    plain = i + skip;
    i += skip - 1;
  }
  flush(t.size());
}

std::string DecodeXStringUtf8(std::string utf8) {
  if (utf8.find("_x") == std::string::npos) return utf8;
  return ToUtf8(DecodeXString(utf8));
}

}  // namespace sb::sheet::xlsx
