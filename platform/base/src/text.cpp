/*
 * Converts between wide text, one code point per wchar_t, and UTF-8, and compares texts ignoring
 * the case of ASCII letters. ToUtf8 and FromUtf8 return new strings; the Assign forms they call
 * refill a string the caller passes. Bad input is not reported as an error: what cannot be
 * converted becomes U+FFFD.
 */
#include "base/text.h"

#include <cstdint>

namespace sb {

// Both conversions copy the leading ASCII run in a plain loop the compiler
// can widen (most texts that cross between processes are all ASCII) and go
// character by character only from the first other character on.

std::string ToUtf8(std::wstring_view text) {
  std::string out;
  AssignUtf8(text, out);
  return out;
}

std::wstring FromUtf8(std::string_view text) {
  std::wstring out;
  AssignWide(text, out);
  return out;
}

// text must not point into out, which is resized before text is read.
void AssignUtf8(std::wstring_view text, std::string& out) {
  out.resize(text.size());
  std::size_t ascii = 0;
  for (; ascii < text.size(); ++ascii) {
    auto c = static_cast<std::uint32_t>(text[ascii]);
    if (c >= 0x80) break;
    out[ascii] = static_cast<char>(c);
  }
  if (ascii == text.size()) return;
  out.resize(ascii);
  for (wchar_t wc : text.substr(ascii)) {
    auto c = static_cast<std::uint32_t>(wc);
    // Surrogates and values above 10FFFF have no UTF-8 form. A negative wchar_t lands here too, as
    // the cast makes it large.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      // U+20AC, for instance, becomes E2 82 AC.
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
}

void AssignWide(std::string_view text, std::wstring& out) {
  out.resize(text.size());
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  std::size_t ascii = 0;
  for (; ascii < text.size() && p[ascii] < 0x80; ++ascii) out[ascii] = static_cast<wchar_t>(p[ascii]);
  if (ascii == text.size()) return;
  out.resize(ascii);
  p += ascii;
  while (p < end) {
    unsigned char b = *p;
    int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
    // A byte that cannot lead, or a sequence cut off by the end of the text, costs one replacement
    // for this byte alone.
    if (extra < 0 || end - p <= extra) {
      out.push_back(L'\xFFFD');
      ++p;
      continue;
    }
    std::uint32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    bool ok = true;
    for (int i = 1; i <= extra; ++i) {
      if ((p[i] & 0xC0) != 0x80) { ok = false; break; }
      c = (c << 6) | (p[i] & 0x3F);
    }
    static constexpr std::uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // kMin refuses overlong forms: C0 80 decodes to 0, below 0x80, and gives two replacements, one
    // per byte.
    if (!ok || c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      out.push_back(L'\xFFFD');
      // One step only, so the bytes after a bad lead are read afresh: C3 41 gives U+FFFD and then
      // A.
      ++p;
      continue;
    }
    out.push_back(static_cast<wchar_t>(c));
    p += extra + 1;
  }
}

wchar_t AsciiLower(wchar_t c) { return (c >= L'A' && c <= L'Z') ? c + (L'a' - L'A') : c; }

int CompareNoCase(std::wstring_view a, std::wstring_view b) {
  std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    wchar_t x = AsciiLower(a[i]), y = AsciiLower(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  // With equal beginnings the shorter text comes first, so ab sorts before ABC.
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool EqualsNoCase(std::wstring_view a, std::wstring_view b) {
  return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

}  // namespace sb
