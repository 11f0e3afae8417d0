/*
 * Converts handles between a 64-bit value and hexadecimal text in either direction. Reading
 * accepts both letter cases and gives 0 for null, empty or malformed text, while writing uses
 * capitals without leading zeros.
 */
#include "cad/handle.h"

namespace {
template <typename C>
std::uint64_t ParseHandle(const C* text) {
  if (!text || !*text) return 0;
  std::uint64_t value = 0;
  int digits = 0;
  for (const C* p = text; *p; ++p) {
    C c = *p;
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else return 0;
    // Leading zeros do not count towards the 16 digits a handle has.
    if (value == 0 && d == 0) continue;
    // A 17th significant digit would push the top bits out of the value.
    if (++digits > 16) return 0;
    // Each digit adds four bits: "1F" gives 1, then 16 + 15 = 31.
    value = (value << 4) | std::uint64_t(d);
  }
  return value;
}
}  // namespace

AcDbHandle::AcDbHandle(const ACHAR* text) : m_value(ParseHandle(text)) {}
AcDbHandle::AcDbHandle(const char* text) : m_value(ParseHandle(text)) {}

std::string AcDbHandle::asciiText() const {
  static const char digits[] = "0123456789ABCDEF";
  char buf[17];
  int n = 0;
  std::uint64_t v = m_value;
  // The body runs at least once, so the value 0 is written as "0". Digits come out lowest first
  // and are reversed below.
  do {
    buf[n++] = digits[v & 0xF];
    v >>= 4;
  } while (v);
  std::string out(buf, buf + n);
  return std::string(out.rbegin(), out.rend());
}

std::wstring AcDbHandle::text() const {
  std::string a = asciiText();
  return std::wstring(a.begin(), a.end());
}

void AcDbHandle::getIntoAsciiBuffer(ACHAR* buffer) const { (void)getIntoAsciiBuffer(buffer, 17); }

bool AcDbHandle::getIntoAsciiBuffer(ACHAR* buffer, std::size_t bufferLength) const {
  if (!buffer || bufferLength == 0) return false;
  std::wstring t = text();
  // The terminator needs a place too, hence 17 characters for the longest handle.
  if (t.size() + 1 > bufferLength) {
    buffer[0] = L'\0';
    return false;
  }
  t.copy(buffer, t.size());
  buffer[t.size()] = L'\0';
  return true;
}
