/*
 * Converts names in both directions by batching ordinary text through the UTF-8 helpers and
 * handling escaped bytes one at a time. WideFromPath lets SequenceLength decide which bytes need
 * escaping, and PathFromWide undoes exactly that range.
 */
#include "base/file_names.h"

#include <cstdint>

#include "base/text.h"

namespace sb {
namespace {

constexpr std::uint32_t kEscapeBase = 0xDC00;  // + the byte, 0x80..0xFF

// The length of the valid UTF-8 sequence at p, or 0 when p starts none.
std::size_t SequenceLength(const unsigned char* p, const unsigned char* end) {
  unsigned char b = *p;
  std::size_t extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : 4;
  // Stray continuation bytes, leads from 0xF8 up and sequences cut off by the end all stop here,
  // before p[i] could read past it.
  if (extra == 4 || static_cast<std::size_t>(end - p) <= extra) return 0;
  std::uint32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
  for (std::size_t i = 1; i <= extra; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    c = (c << 6) | (p[i] & 0x3F);
  }
  static constexpr std::uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  // Overlong forms are refused: C0 AF decodes to 0x2F, below 0x80. Refusing surrogates makes an
  // on-disk ED B2 80 three escapes, so its bytes survive the round trip.
  if (c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return extra + 1;
}

}  // namespace

std::filesystem::path PathFromWide(std::wstring_view name) {
  std::string bytes;
  bytes.reserve(name.size());
  std::size_t run = 0;  // start of the characters not yet encoded
  // The extra pass at i == size flushes the last run.
  for (std::size_t i = 0; i <= name.size(); ++i) {
    auto c = i < name.size() ? static_cast<std::uint32_t>(name[i]) : 0;
    bool escaped = i < name.size() && c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF;
    if (!escaped && i < name.size()) continue;
    bytes += ToUtf8(name.substr(run, i - run));
    if (escaped) bytes.push_back(static_cast<char>(c - kEscapeBase));
    run = i + 1;
  }
  return std::filesystem::path(std::move(bytes));
}

std::wstring WideFromPath(const std::filesystem::path& file) {
  const std::string& bytes = file.native();
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  std::wstring out;
  out.reserve(bytes.size());
  const auto* run = p;  // start of the valid bytes not yet decoded
  while (p < end) {
    std::size_t n = SequenceLength(p, end);
    if (n > 0) {
      p += n;
      continue;
    }
    out += FromUtf8(std::string_view(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run)));
    out.push_back(static_cast<wchar_t>(kEscapeBase + *p));
    // Skips only the bad byte: in C3 41, C3 becomes U+DCC3 and 41 still reads as "A".
    run = ++p;
  }
  out += FromUtf8(std::string_view(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run)));
  return out;
}

}  // namespace sb
