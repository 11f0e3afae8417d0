#pragma once
// AcDbHandle: the 64-bit number that names an object within its drawing for
// ever (it is saved with the drawing, object ids are not). 0 is the null
// handle. Shown as upper-case hexadecimal without leading zeros ("1F3").
#include <cstddef>
#include <cstdint>
#include <string>

#include "cad/adesk.h"

class AcDbHandle {
 public:
  constexpr AcDbHandle() = default;
  constexpr AcDbHandle(std::uint64_t value) : m_value(value) {}  // NOLINT: the host converts implicitly
  constexpr AcDbHandle(Adesk::UInt32 low, Adesk::UInt32 high)
      : m_value((std::uint64_t(high) << 32) | low) {}
  // From handle text: 1 to 16 hexadecimal digits, either case, nothing else
  // (no sign, no blanks, no "0x"). Any other text - empty, too long, a stray
  // character - gives the null handle, as the host's conversion does.
  explicit AcDbHandle(const ACHAR* text);
  explicit AcDbHandle(const char* text);

  constexpr bool isNull() const { return m_value == 0; }
  void setNull() { m_value = 0; }
  constexpr Adesk::UInt32 low() const { return Adesk::UInt32(m_value); }
  constexpr Adesk::UInt32 high() const { return Adesk::UInt32(m_value >> 32); }
  constexpr std::uint64_t value() const { return m_value; }
  constexpr operator std::uint64_t() const { return m_value; }  // NOLINT

  // Writes the handle text and a terminating 0. The one-argument form needs
  // a buffer of at least 17 characters (16 digits and the 0), which every
  // handle fits; the sized form refuses a smaller buffer with false and then
  // writes only an empty text (when there is room for the 0).
  void getIntoAsciiBuffer(ACHAR* buffer) const;
  bool getIntoAsciiBuffer(ACHAR* buffer, std::size_t bufferLength) const;
  std::wstring text() const;
  std::string asciiText() const;

  AcDbHandle& increment() { ++m_value; return *this; }
  AcDbHandle& operator++() { return increment(); }
  AcDbHandle operator++(int) { AcDbHandle old = *this; ++m_value; return old; }
  AcDbHandle operator+(std::uint64_t n) const { return AcDbHandle(m_value + n); }

  friend constexpr bool operator==(AcDbHandle a, AcDbHandle b) { return a.m_value == b.m_value; }
  friend constexpr auto operator<=>(AcDbHandle a, AcDbHandle b) { return a.m_value <=> b.m_value; }

 private:
  std::uint64_t m_value = 0;
};
