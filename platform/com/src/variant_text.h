#pragma once
// How values become text and text becomes values in variant conversions,
// with US English rules (private to sb_com).
#include <optional>
#include <string>
#include <string_view>

#include "com/types.h"

namespace sb::com {

// 128-bit integers hold a DECIMAL's 96 bits with room for rounding.
__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;

// An exact decimal: mantissa / 10^scale. Integers have scale 0, currency 4.
struct ScaledNumber {
  Int128 mantissa = 0;
  int scale = 0;
};

// VT_R8 text: 15 significant digits; VT_R4 text: 7. Exponent form as the
// platform writes it ("1E+21", "1.5E-05"). nullopt for infinities and NaN.
std::optional<std::wstring> FormatReal(double value, int significantDigits);
// Exact decimal text without trailing fraction zeros ("1.5", "-12", "0.0001").
std::wstring FormatScaled(const ScaledNumber& value);
// "M/d/yyyy h:mm:ss AM", date or time alone as described in variant.h.
// nullopt outside the dates a variant can hold (years 100 to 9999).
std::optional<std::wstring> FormatDate(DATE value);

// A number read from text: exact when it fits a ScaledNumber (scale 0 to 28),
// always also as the nearest double.
struct ParsedNumber {
  double real = 0;
  bool exact = false;
  ScaledNumber scaled;
};
// nullopt when the text is not a number.
std::optional<ParsedNumber> ParseNumberText(std::wstring_view text);
// nullopt when the text is not a date or time.
std::optional<DATE> ParseDateText(std::wstring_view text);

// Dates a variant can hold lie strictly between these two (days from 30
// December 1899): 1 January 100 to the end of 31 December 9999. A negative
// date's fraction is a time forward from its day's midnight, as for
// positive dates (-1.25 is 29 December 1899 06:00).
inline constexpr double kDateLowerLimit = -657435.0;
inline constexpr double kDateUpperLimit = 2958466.0;
inline bool IsValidDate(double d) { return d > kDateLowerLimit && d < kDateUpperLimit; }

}  // namespace sb::com
