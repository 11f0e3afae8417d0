/*
 * Turns the text bytes of a drawing into wide strings and back, following the code page the
 * drawing names. A code page name is mapped to an iconv charset, and the page built for that
 * charset is cached for the process and shared by the codecs that use it. Decoding converts the
 * bytes first and then resolves \U+XXXX escapes. Encoding goes the other way and writes such an
 * escape for a character the page cannot hold, so the two directions must agree on the escape
 * form.
 */
#include "cad/dxf/text_codec.h"

#include <iconv.h>

#include <array>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "base/text.h"

namespace sb::cad::dxf {

// A page works in one of three ways: utf8, single_byte, or neither flag set, which means a
// multi-byte charset converted through iconv on each call. The two tables are filled just for
// single-byte pages. Once built, a page is handed out as const, so codecs can share it without a
// lock.
struct TextCodec::Page {
  std::string charset;
  bool utf8 = false;
  bool single_byte = false;
  std::array<wchar_t, 256> to_wide{};               // single-byte pages
  std::unordered_map<wchar_t, unsigned char> from_wide;  // single-byte pages, non-ASCII only
};

namespace {

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// iconv over a whole buffer; false on any failure (invalid or incomplete input).
bool Convert(const char* to, const char* from, std::string_view in, std::string& out) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  // Four output bytes per input byte, plus some slack. If the room still ran out, iconv would
  // report an error and the result would be false.
  out.assign(in.size() * 4 + 16, '\0');
  char* src = const_cast<char*>(in.data());
  std::size_t src_left = in.size();
  char* dst = out.data();
  std::size_t dst_left = out.size();
  std::size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
  bool ok = r != static_cast<std::size_t>(-1);
  // The call without input flushes the converter: some charsets hold back the last character in
  // case a combining mark follows, and it would be lost here.
  if (ok) ok = iconv(cd, nullptr, nullptr, &dst, &dst_left) != static_cast<std::size_t>(-1);
  iconv_close(cd);
  // Trims to what was written. After a failure this may be partial output, so callers use it only
  // when the result is true.
  out.resize(out.size() - dst_left);
  return ok;
}

std::shared_ptr<const TextCodec::Page> MakePage(const std::string& charset) {
  auto page = std::make_shared<TextCodec::Page>();
  page->charset = charset;
  if (charset == "UTF-8") {
    page->utf8 = true;
    return page;
  }
  // The East Asian pages are the multi-byte ones; every other page maps each
  // byte on its own, so a table built once serves every text of the drawing.
  page->single_byte = charset != "CP932" && charset != "CP936" && charset != "CP949" &&
                      charset != "CP950";
  if (!page->single_byte) return page;
  std::string out;
  for (int b = 0; b < 256; ++b) {
    char c = static_cast<char>(b);
    page->to_wide[b] = static_cast<wchar_t>(b);
    if (b < 0x80) continue;
    if (Convert("WCHAR_T", charset.c_str(), std::string_view(&c, 1), out) &&
        out.size() == sizeof(wchar_t)) {
      wchar_t w;
      std::memcpy(&w, out.data(), sizeof w);
      page->to_wide[b] = w;
      // emplace keeps the first entry, so if two bytes map to the same character, the lower byte
      // is the one written back.
      page->from_wide.emplace(w, static_cast<unsigned char>(b));
    } else {
      page->to_wide[b] = 0xFFFD;  // a byte the page leaves unassigned
    }
  }
  return page;
}

std::shared_ptr<const TextCodec::Page> PageFor(const std::string& charset) {
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<const TextCodec::Page>> pages;
  // Held while a missing page is built, so two threads asking for the same charset get one page.
  std::lock_guard<std::mutex> lock(mutex);
  auto& slot = pages[charset];
  if (!slot) slot = MakePage(charset);
  return slot;
}

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// Expects a character IsHex accepted. Setting bit 0x20 lowers a letter: 'A' (0x41) becomes 'a' and
// gives 10.
int HexValue(char c) {
  return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

// Resolves \U+XXXX escapes in place; pairs of UTF-16 surrogates become one character.
std::wstring ResolveEscapes(std::wstring text) {
  if (text.find(L"\\U+") == std::wstring::npos && text.find(L"\\u+") == std::wstring::npos)
    return text;
  std::wstring out;
  out.reserve(text.size());
  // Reads the seven characters of one escape at i into unit. It is false near the end of the text
  // too, so it may be asked about any position, including the one after a high surrogate.
  auto escape_at = [&text](std::size_t i, unsigned& unit) {
    if (i + 7 > text.size() || text[i] != L'\\' || (text[i + 1] | 0x20) != L'u' || text[i + 2] != L'+')
      return false;
    unit = 0;
    for (std::size_t k = i + 3; k < i + 7; ++k) {
      wchar_t c = text[k];
      // The range test comes before the narrowing cast: U+0141 cut to a char would be 0x41 and
      // pass for the digit 'A'.
      if (c > 0x7f || !IsHex(static_cast<char>(c))) return false;
      unit = unit * 16 + HexValue(static_cast<char>(c));
    }
    return true;
  };
  for (std::size_t i = 0; i < text.size();) {
    unsigned unit = 0;
    if (!escape_at(i, unit)) {
      out += text[i++];
      continue;
    }
    unsigned low = 0;
    if (unit >= 0xD800 && unit < 0xDC00 && escape_at(i + 7, low) && low >= 0xDC00 && low < 0xE000) {
      // \U+D83D\U+DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A surrogate without its
      // partner takes the other branch and stays a unit of its own.
      out += static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
      i += 14;
    } else {
      out += static_cast<wchar_t>(unit);
      i += 7;
    }
  }
  return out;
}

void AppendEscape(std::string& out, unsigned unit) {
  static const char kHex[] = "0123456789ABCDEF";
  out += "\\U+";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 15];
}

// The reverse of the pairing in ResolveEscapes: 0x1F600 less 0x10000 is 0xF600, whose upper bits
// 0x3D give D83D and lower ten bits 0x200 give DE00.
void AppendEscaped(std::string& out, wchar_t c) {
  auto cp = static_cast<std::uint32_t>(c);
  if (cp >= 0x10000) {
    cp -= 0x10000;
    AppendEscape(out, 0xD800 + (cp >> 10));
    AppendEscape(out, 0xDC00 + (cp & 0x3FF));
  } else {
    AppendEscape(out, cp);
  }
}

bool IsAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

}  // namespace

// Matches the whole name regardless of ASCII case; an unknown or empty name gives an empty string,
// which ForDrawing replaces with CP1252.
std::string CharsetOfCodePage(std::string_view codepage) {
  std::string cp = Upper(codepage);
  static const std::pair<const char*, const char*> kPages[] = {
      {"ANSI_874", "CP874"},   {"ANSI_932", "CP932"},   {"ANSI_936", "CP936"},
      {"ANSI_949", "CP949"},   {"ANSI_950", "CP950"},   {"ANSI_1250", "CP1250"},
      {"ANSI_1251", "CP1251"}, {"ANSI_1252", "CP1252"}, {"ANSI_1253", "CP1253"},
      {"ANSI_1254", "CP1254"}, {"ANSI_1255", "CP1255"}, {"ANSI_1256", "CP1256"},
      {"ANSI_1257", "CP1257"}, {"ANSI_1258", "CP1258"}, {"DOS437", "CP437"},
      {"DOS850", "CP850"},     {"DOS852", "CP852"},     {"DOS855", "CP855"},
      {"DOS857", "CP857"},     {"DOS860", "CP860"},     {"DOS861", "CP861"},
      {"DOS863", "CP863"},     {"DOS864", "CP864"},     {"DOS865", "CP865"},
      {"DOS869", "CP869"},     {"DOS866", "CP866"},     {"DOS932", "CP932"},
      {"ISO8859-1", "ISO-8859-1"}, {"ISO8859-2", "ISO-8859-2"}, {"UTF8", "UTF-8"},
  };
  for (auto& [name, charset] : kPages)
    if (cp == name) return charset;
  return {};
}

TextCodec TextCodec::ForDrawing(bool utf8, std::string_view codepage) {
  if (utf8) return Utf8();
  std::string charset = CharsetOfCodePage(codepage);
  if (charset.empty()) charset = "CP1252";
  TextCodec codec;
  codec.page_ = PageFor(charset);
  return codec;
}

TextCodec TextCodec::Utf8() {
  TextCodec codec;
  codec.page_ = PageFor("UTF-8");
  return codec;
}

const std::string& TextCodec::charset() const { return page_->charset; }

std::wstring TextCodec::Decode(std::string_view bytes) const {
  // ASCII bytes mean the same in UTF-8, so such text, the empty string included, skips the page
  // but still has its escapes resolved.
  if (page_->utf8 || IsAscii(bytes)) return ResolveEscapes(sb::FromUtf8(bytes));
  std::wstring out;
  if (page_->single_byte) {
    out.reserve(bytes.size());
    for (char c : bytes) out += page_->to_wide[static_cast<unsigned char>(c)];
    return ResolveEscapes(std::move(out));
  }
  std::string wide;
  // Escapes are resolved after conversion because the second byte of a double-byte character can
  // be 0x5C, the backslash. One bad sequence sends the whole value to the byte-by-byte fallback.
  if (!Convert("WCHAR_T", page_->charset.c_str(), bytes, wide)) {
    // Damaged multi-byte text: keep what can be read rather than failing the drawing.
    out.reserve(bytes.size());
    for (char c : bytes)
      out += static_cast<unsigned char>(c) < 0x80 ? static_cast<wchar_t>(c) : L'\xFFFD';
    return ResolveEscapes(std::move(out));
  }
  out.resize(wide.size() / sizeof(wchar_t));
  std::memcpy(out.data(), wide.data(), out.size() * sizeof(wchar_t));
  return ResolveEscapes(std::move(out));
}

std::string TextCodec::Encode(std::wstring_view text) const {
  // A line break would end the value's line and make what follows it tags
  // of the file: it is written as its escape, which reads back as itself.
  bool breaks = text.find_first_of(L"\r\n") != std::wstring_view::npos;
  // A UTF-8 page can hold the text as it is; only a line break forces the character-by-character
  // path below.
  if (page_->utf8 && !breaks) return sb::ToUtf8(text);
  std::string out;
  out.reserve(text.size());
  for (wchar_t c : text) {
    if (c == L'\r' || c == L'\n') {
      AppendEscaped(out, c);
      continue;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
      continue;
    }
    if (page_->utf8) {
      out += sb::ToUtf8(std::wstring_view(&c, 1));
      continue;
    }
    if (page_->single_byte) {
      // On CP1252, U+00E9 is found and written as the byte E9, while U+0416 is not in the page and
      // becomes \U+0416.
      auto it = page_->from_wide.find(c);
      if (it != page_->from_wide.end())
        out += static_cast<char>(it->second);
      else
        AppendEscaped(out, c);
      continue;
    }
    std::string bytes;
    // Each character is converted alone, so one the charset lacks becomes an escape without
    // affecting its neighbours.
    if (Convert(page_->charset.c_str(), "WCHAR_T",
                std::string_view(reinterpret_cast<const char*>(&c), sizeof c), bytes))
      out += bytes;
    else
      AppendEscaped(out, c);
  }
  return out;
}

}  // namespace sb::cad::dxf
