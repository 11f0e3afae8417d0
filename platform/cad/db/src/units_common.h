#pragma once
// Shared pieces of the unit conversions: the drawing's unit settings,
// rounding, number texts and a small reader over ASCII text. Number texts
// never depend on the process locale (the module sets one of its own).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cad/adesk.h"

namespace sb::cad::units {

// The settings a conversion uses when asked for the drawing's own.
struct Settings {
  int lunits = 2, luprec = 4, aunits = 0, auprec = 0, dimzin = 0;
  double angbase = 0.0;
  bool angdir = false;
};
Settings WorkingSettings();

// Rounds half away from zero to an integer count of 1/scale steps; empty
// when the count does not fit in 53 bits (the caller falls back).
std::optional<std::int64_t> RoundedSteps(double magnitude, double scale);
// "12.5000" for value 12.5 and 4 places; never "-0.0000".
std::string FixedText(double value, int places);
// Removes trailing zeros of a decimal text (and a trailing point).
std::string DropTrailingZeros(std::string text);
// ".5000" from "0.5000" (and "-.5" from "-0.5").
std::string DropLeadingZero(std::string text);
// Writes the text with its 0 into a buffer; false when it does not fit.
bool CopyOut(const std::string& text, ACHAR* out, std::size_t length);

// A cursor over a text that was ASCII (anything else makes Narrow fail).
std::optional<std::string> Narrow(const ACHAR* text);

class Reader {
 public:
  explicit Reader(std::string_view text) : m_text(text) {}
  bool atEnd() const { return m_pos >= m_text.size(); }
  char peek() const { return atEnd() ? '\0' : m_text[m_pos]; }
  bool take(char c);             // takes c (ignoring ASCII case) when it is next
  void skipBlanks();
  std::size_t position() const { return m_pos; }
  void reset(std::size_t pos) { m_pos = pos; }
  // An unsigned decimal number: digits with an optional point and optional
  // exponent ("12", "12.5", ".5", "1.25E+01").
  std::optional<double> number(bool allowExponent = true);
  // An unsigned integer.
  std::optional<std::int64_t> integer();

 private:
  std::string_view m_text;
  std::size_t m_pos = 0;
};

}  // namespace sb::cad::units
