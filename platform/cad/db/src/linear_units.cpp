// Distances as text and back: acdbRToS and acdbDisToF.
#include <cmath>
#include <cstdio>
#include <numeric>

#include "cad/units.h"
#include "units_common.h"

using namespace sb::cad::units;

namespace {

constexpr std::size_t kBufferSize = 512;

// Precision 0..8 as a power-of-two denominator for fractions.
std::int64_t Denominator(int prec) { return std::int64_t(1) << prec; }

std::string Scientific(double value, int prec) {
  if (value == 0.0) value = 0.0;  // no "-0.0000E+00"
  char buf[64];
  // %E's exponent has at least two digits, as the host writes it. snprintf
  // follows the process locale's decimal point, so that is put right.
  std::snprintf(buf, sizeof buf, "%.*E", prec, value);
  std::string out = buf;
  for (char& c : out)
    if (c == ',') c = '.';
  return out;
}

std::string Decimal(double value, int prec, int dimzin) {
  std::string out = FixedText(value, prec);
  if (dimzin & 8) out = DropTrailingZeros(out);
  if (dimzin & 4) out = DropLeadingZero(out);
  return out;
}

// "1/2", "3/16": a fraction of steps over a power-of-two denominator,
// reduced.
std::string Fraction(std::int64_t steps, std::int64_t denominator) {
  std::int64_t g = std::gcd(steps, denominator);
  return std::to_string(steps / g) + "/" + std::to_string(denominator / g);
}

// Joins feet and inches as the zero suppression of DIMZIN (bits 1 and 2)
// says: 0 drops zero feet and zero inches, 1 keeps both, 2 keeps feet and
// drops inches, 3 keeps inches and drops feet.
std::string FeetAndInches(std::int64_t feet, bool inchesZero, const std::string& inches, int dimzin) {
  int mode = dimzin & 3;
  bool dropFeet = feet == 0 && (mode == 0 || mode == 3);
  bool dropInches = inchesZero && feet != 0 && (mode == 0 || mode == 2);
  if (dropFeet) return inches + "\"";
  if (dropInches) return std::to_string(feet) + "'";
  return std::to_string(feet) + "'-" + inches + "\"";
}

std::optional<std::string> Engineering(double value, int prec, int dimzin) {
  double scale = std::pow(10.0, prec);
  auto steps = RoundedSteps(std::fabs(value), scale);
  if (!steps) return std::nullopt;
  std::int64_t perFoot = 12 * std::int64_t(scale);
  std::int64_t feet = *steps / perFoot, rest = *steps % perFoot;
  std::string inches = FixedText(double(rest) / scale, prec);
  if (dimzin & 8) inches = DropTrailingZeros(inches);
  if (dimzin & 4) inches = DropLeadingZero(inches);
  std::string out = FeetAndInches(feet, rest == 0, inches, dimzin);
  return (value < 0 && *steps != 0 ? "-" : "") + out;
}

std::optional<std::string> Architectural(double value, int prec, int dimzin) {
  std::int64_t d = Denominator(prec);
  auto steps = RoundedSteps(std::fabs(value), double(d));
  if (!steps) return std::nullopt;
  std::int64_t perFoot = 12 * d;
  std::int64_t feet = *steps / perFoot, rest = *steps % perFoot;
  std::int64_t whole = rest / d, frac = rest % d;
  // A fraction alone when there are neither feet nor whole inches to show.
  bool feetShown = !(feet == 0 && ((dimzin & 3) == 0 || (dimzin & 3) == 3));
  std::string inches;
  if (frac == 0) inches = std::to_string(whole);
  else if (whole == 0 && !feetShown) inches = Fraction(frac, d);
  else inches = std::to_string(whole) + " " + Fraction(frac, d);
  std::string out = FeetAndInches(feet, rest == 0, inches, dimzin);
  return (value < 0 && *steps != 0 ? "-" : "") + out;
}

std::optional<std::string> Fractional(double value, int prec) {
  std::int64_t d = Denominator(prec);
  auto steps = RoundedSteps(std::fabs(value), double(d));
  if (!steps) return std::nullopt;
  std::int64_t whole = *steps / d, frac = *steps % d;
  std::string out;
  if (frac == 0) out = std::to_string(whole);
  else if (whole == 0) out = Fraction(frac, d);
  else out = std::to_string(whole) + " " + Fraction(frac, d);
  return (value < 0 && *steps != 0 ? "-" : "") + out;
}

std::optional<std::string> FormatDistance(double value, int unit, int prec) {
  Settings s = WorkingSettings();
  if (unit == -1) unit = s.lunits;
  if (prec == -1) prec = s.luprec;
  if (unit < 1 || unit > 5 || prec < 0 || prec > 8 || !std::isfinite(value)) return std::nullopt;
  switch (unit) {
    case 1: return Scientific(value, prec);
    case 2: return Decimal(value, prec, s.dimzin);
    // Values too large for inch steps have no sensible feet-and-inches
    // text; they are written as decimals rather than refused.
    case 3: if (auto t = Engineering(value, prec, s.dimzin)) return t; return Decimal(value, prec, s.dimzin);
    case 4: if (auto t = Architectural(value, prec, s.dimzin)) return t; return Decimal(value, prec, s.dimzin);
    default: if (auto t = Fractional(value, prec)) return t; return Decimal(value, prec, s.dimzin);
  }
}

// ---- reading ----

// "1/2": a fraction with a non-zero denominator.
std::optional<double> ReadFraction(Reader& r) {
  std::size_t start = r.position();
  auto num = r.integer();
  if (num && r.take('/')) {
    if (auto den = r.integer(); den && *den != 0) return double(*num) / double(*den);
  }
  r.reset(start);
  return std::nullopt;
}

// "12", "12.5", "1/2", "12 1/2", "12-1/2".
std::optional<double> ReadMixedNumber(Reader& r, bool allowExponent) {
  if (auto f = ReadFraction(r)) return f;
  auto whole = r.number(allowExponent);
  if (!whole) return std::nullopt;
  std::size_t after = r.position();
  if (r.take(' ') || r.take('-')) {
    r.skipBlanks();
    if (auto f = ReadFraction(r)) return *whole + *f;
  }
  r.reset(after);
  return whole;
}

// Feet and inches: "1'-0 1/2\"", "1'-0.5\"", "1'", "6\"", "1'6\"", "1'0-1/2\"",
// or a plain count of inches.
std::optional<double> ReadFeetAndInches(Reader& r, bool fractions) {
  std::size_t start = r.position();
  double total = 0.0;
  if (auto feet = r.number(false); feet && r.take('\'')) {
    total = *feet * 12.0;
    r.skipBlanks();
    if (r.take('-')) r.skipBlanks();
    if (r.atEnd()) return total;
  } else {
    r.reset(start);
  }
  auto inches = fractions ? ReadMixedNumber(r, false) : r.number(false);
  if (!inches) return std::nullopt;
  r.take('"');
  return total + *inches;
}

std::optional<double> ParseDistance(const ACHAR* text, int unit) {
  Settings s = WorkingSettings();
  if (unit == -1) unit = s.lunits;
  if (unit < 1 || unit > 5) return std::nullopt;
  auto narrow = Narrow(text);
  if (!narrow) return std::nullopt;
  Reader r(*narrow);
  r.skipBlanks();
  bool negative = r.take('-');
  if (!negative) r.take('+');
  std::size_t start = r.position();
  // Every unit reads a plain decimal or scientific number; feet and inches
  // and fractions where the unit has them.
  std::optional<double> plain = r.number(true);
  r.skipBlanks();
  if (plain && r.atEnd()) return negative ? -*plain : *plain;
  r.reset(start);
  std::optional<double> special;
  if (unit == 3 || unit == 4) special = ReadFeetAndInches(r, unit == 4);
  else if (unit == 5) special = ReadMixedNumber(r, false);
  r.skipBlanks();
  if (!special || !r.atEnd()) return std::nullopt;
  return negative ? -*special : *special;
}

}  // namespace

int acdbRToS(ads_real value, int unit, int prec, ACHAR* str) { return acdbRToS(value, unit, prec, str, kBufferSize); }

int acdbRToS(ads_real value, int unit, int prec, ACHAR* str, std::size_t strLength) {
  auto text = FormatDistance(value, unit, prec);
  return text && CopyOut(*text, str, strLength) ? RTNORM : RTERROR;
}

int acdbDisToF(const ACHAR* str, int unit, ads_real* value) {
  if (!value) return RTERROR;
  auto v = ParseDistance(str, unit);
  if (!v) return RTERROR;
  *value = *v;
  return RTNORM;
}
