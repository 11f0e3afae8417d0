// Angles as text and back: acdbAngToS and acdbAngToF.
#include <cmath>

#include "cad/units.h"
#include "units_common.h"

using namespace sb::cad::units;

namespace {

constexpr std::size_t kBufferSize = 512;
constexpr double kTwoPi = 2.0 * M_PI;
constexpr double kDegPerRad = 180.0 / M_PI;

double Normalize(double a, double full) {
  a = std::fmod(a, full);
  if (a < 0.0) a += full;
  return a >= full ? 0.0 : a;
}

// Degrees, minutes, seconds from a count of degrees: precision 0 degrees
// only, 1-2 with minutes, 3-4 with seconds, 5-8 seconds with decimals.
// Rounded as a whole, so 29.99999 seconds carry into the minute. wrap is
// the count at which degrees start over (360; 0 for none).
std::string Dms(double degrees, int prec, double wrap) {
  int secondPlaces = prec >= 5 ? prec - 4 : 0;
  double stepsPerDegree = prec == 0 ? 1.0 : prec <= 2 ? 60.0 : 3600.0 * std::pow(10.0, secondPlaces);
  std::int64_t steps = *RoundedSteps(degrees, stepsPerDegree);
  std::int64_t perDegree = std::int64_t(stepsPerDegree);
  std::int64_t d = steps / perDegree, rest = steps % perDegree;
  if (wrap > 0.0 && d >= std::int64_t(wrap)) d -= std::int64_t(wrap);
  std::string out = std::to_string(d) + "d";
  if (prec == 0) return out;
  if (prec <= 2) return out + std::to_string(rest) + "'";
  std::int64_t perMinute = perDegree / 60;
  std::int64_t minutes = rest / perMinute, secondSteps = rest % perMinute;
  out += std::to_string(minutes) + "'";
  if (secondPlaces == 0) return out + std::to_string(secondSteps) + "\"";
  return out + FixedText(double(secondSteps) / std::pow(10.0, secondPlaces), secondPlaces) + "\"";
}

// Decimal text of an angle that wraps at full: 359.99999 at 4 places is
// "0.0000", not "360.0000".
std::string WrappedDecimal(double value, int prec, double full) {
  double scale = std::pow(10.0, prec);
  auto steps = RoundedSteps(value, scale);
  if (steps && double(*steps) >= full * scale) value = 0.0;
  return FixedText(value, prec);
}

std::string Surveyor(double radians, int prec) {
  double deg = Normalize(radians * kDegPerRad, 360.0);
  // Quadrant, and the bearing measured from north or south towards the
  // east or west.
  char ns, ew;
  double bearing;
  if (deg <= 90.0) ns = 'N', ew = 'E', bearing = 90.0 - deg;
  else if (deg <= 180.0) ns = 'N', ew = 'W', bearing = deg - 90.0;
  else if (deg <= 270.0) ns = 'S', ew = 'W', bearing = 270.0 - deg;
  else ns = 'S', ew = 'E', bearing = deg - 270.0;
  std::string dms = Dms(bearing, prec, 0.0);
  // After rounding, a bearing of 0 is due north or south, 90 due east or west.
  std::string zero = Dms(0.0, prec, 0.0), right = Dms(90.0, prec, 0.0);
  if (dms == zero) return std::string(1, ns);
  if (dms == right) return std::string(1, ew);
  return std::string(1, ns) + " " + dms + " " + std::string(1, ew);
}

std::optional<std::string> FormatAngle(double value, int unit, int prec) {
  Settings s = WorkingSettings();
  if (unit == -1) unit = s.aunits;
  if (prec == -1) prec = s.auprec;
  if (unit < 0 || unit > 4 || prec < 0 || prec > 8 || !std::isfinite(value)) return std::nullopt;
  if (unit == 4) return Surveyor(value, prec);
  // Shown relative to ANGBASE, in the ANGDIR sense.
  double shown = Normalize(s.angdir ? s.angbase - value : value - s.angbase, kTwoPi);
  switch (unit) {
    case 0: return WrappedDecimal(shown * kDegPerRad, prec, 360.0);
    case 1: return Dms(shown * kDegPerRad, prec, 360.0);
    case 2: return WrappedDecimal(shown * 200.0 / M_PI, prec, 400.0) + "g";
    default: return FixedText(shown, prec) + "r";
  }
}

// ---- reading ----

// 45d30'15.5": any of the fields may be left off from the right, the last
// one present may have decimals; a plain number is degrees.
std::optional<double> ReadDms(Reader& r) {
  auto d = r.number(false);
  if (!d) return std::nullopt;
  r.skipBlanks();
  if (!r.take('d')) return r.atEnd() || r.peek() == ' ' ? d : std::nullopt;
  double degrees = *d;
  r.skipBlanks();
  std::size_t at = r.position();
  if (auto m = r.number(false)) {
    if (!r.take('\'')) {
      r.reset(at);
      return degrees;
    }
    degrees += *m / 60.0;
    r.skipBlanks();
    at = r.position();
    if (auto sec = r.number(false)) {
      if (!r.take('"')) {
        r.reset(at);
        return degrees;
      }
      degrees += *sec / 3600.0;
    }
  }
  return degrees;
}

// "N 45d30' E", "S45dW", "N", "E", "S", "W".
std::optional<double> ReadBearing(Reader& r) {
  char first = r.peek();
  auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; };
  first = upper(first);
  if (first != 'N' && first != 'S' && first != 'E' && first != 'W') return std::nullopt;
  r.take(first);
  r.skipBlanks();
  if (r.atEnd()) {
    switch (first) {
      case 'E': return 0.0;
      case 'N': return 90.0;
      case 'W': return 180.0;
      default: return 270.0;
    }
  }
  if (first != 'N' && first != 'S') return std::nullopt;
  auto bearing = ReadDms(r);
  if (!bearing || *bearing > 90.0) return std::nullopt;
  r.skipBlanks();
  char second = upper(r.peek());
  if (second != 'E' && second != 'W') return std::nullopt;
  r.take(second);
  if (first == 'N') return second == 'E' ? 90.0 - *bearing : 90.0 + *bearing;
  return second == 'W' ? 270.0 - *bearing : 270.0 + *bearing;
}

std::optional<double> ParseAngle(const ACHAR* text, int unit) {
  Settings s = WorkingSettings();
  if (unit == -1) unit = s.aunits;
  if (unit < 0 || unit > 4) return std::nullopt;
  auto narrow = Narrow(text);
  if (!narrow) return std::nullopt;
  Reader r(*narrow);
  r.skipBlanks();
  if (unit == 4) {
    std::size_t start = r.position();
    if (auto deg = ReadBearing(r)) {
      r.skipBlanks();
      if (r.atEnd()) return Normalize(*deg / kDegPerRad, kTwoPi);
    }
    r.reset(start);
  }
  bool negative = r.take('-');
  if (!negative) r.take('+');
  std::optional<double> shown;  // radians, relative to ANGBASE
  switch (unit) {
    case 0:
    case 1:
    case 4:
      if (auto d = ReadDms(r)) shown = *d / kDegPerRad;
      break;
    case 2:
      if (auto g = r.number(true)) {
        r.take('g');
        shown = *g * M_PI / 200.0;
      }
      break;
    default:
      if (auto rad = r.number(true)) {
        r.take('r');
        shown = *rad;
      }
  }
  r.skipBlanks();
  if (!shown || !r.atEnd()) return std::nullopt;
  double d = negative ? -*shown : *shown;
  // A plain number in surveyor's units is a direction like any other.
  if (unit == 4) return Normalize(d, kTwoPi);
  return Normalize(s.angdir ? s.angbase - d : s.angbase + d, kTwoPi);
}

}  // namespace

int acdbAngToS(ads_real value, int unit, int prec, ACHAR* str) {
  return acdbAngToS(value, unit, prec, str, kBufferSize);
}

int acdbAngToS(ads_real value, int unit, int prec, ACHAR* str, std::size_t strLength) {
  auto text = FormatAngle(value, unit, prec);
  return text && CopyOut(*text, str, strLength) ? RTNORM : RTERROR;
}

int acdbAngToF(const ACHAR* str, int unit, ads_real* value) {
  if (!value) return RTERROR;
  auto v = ParseAngle(str, unit);
  if (!v) return RTERROR;
  *value = *v;
  return RTNORM;
}
