/*
 * Turns numbers into decimal text and reads them back without the process locale. FixedText rounds
 * through RoundedSteps and places the point by hand, falling back to std::to_chars for counts too
 * large; the Drop functions then trim its result. Reader moves a cursor over narrowed text, and a
 * failed read leaves the cursor where it was.
 */
#include "units_common.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>

#include "internal.h"

namespace sb::cad::units {

Settings WorkingSettings() {
  // Without a working database the defaults of Settings apply.
  if (const AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase()) return db->impl().units;
  return Settings{};
}

std::optional<std::int64_t> RoundedSteps(double magnitude, double scale) {
  double scaled = magnitude * scale;
  // Written as a negated less-than so that NaN is refused along with infinity and counts from 2^53
  // up.
  if (!(scaled < 9007199254740992.0)) return std::nullopt;
  // The product carries binary noise (2.675 * 100 = 267.49999...); a value
  // within a few ulps of a half step counts as the half step, as a person
  // reading the decimal text expects.
  double nudged = scaled + scaled * 4e-16;
  // Expects a value without sign. 2.675 at scale 100 is nudged just past 267.5 and gives 268.
  return std::int64_t(std::floor(nudged + 0.5));
}

namespace {
// Exact powers of ten for the places a text has (an export asks for
// several texts a reference).
double TenTo(int places) {
  static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8,
                                       1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  return places >= 0 && places < 16 ? kPowers[places] : std::pow(10.0, places);
}
}  // namespace

std::string FixedText(double value, int places) {
  bool negative = value < 0.0;
  double magnitude = std::fabs(value);
  std::string out;
  // 1e12 with 4 places would need 1e16 steps, more than RoundedSteps allows, so it takes the
  // fallback.
  if (auto steps = places >= 0 && places <= 32 ? RoundedSteps(magnitude, TenTo(places)) : std::nullopt) {
    // The step count's digits, padded with zeros to at least one digit
    // before the point, and the point put before the last `places`.
    char digits[24];
    const auto n = static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, *steps).ptr - digits);
    const auto p = static_cast<std::size_t>(places);
    // 0.05 with 2 places is 5 steps: n is 1, width is 3, the padded digits are "005" and the point
    // makes "0.05".
    const std::size_t width = std::max(n, p + 1);
    out.reserve(width + 2);
    // A value that rounds to zero loses its sign: -0.00001 with 4 places gives "0.0000".
    if (negative && *steps != 0) out.push_back('-');
    out.append(width - n, '0');
    out.append(digits, n);
    if (p > 0) out.insert(out.end() - static_cast<std::ptrdiff_t>(p), '.');
    return out;
  } else {
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::fixed, places);
    out.assign(buf, r.ptr);
  }
  return negative ? "-" + out : out;
}

std::string DropTrailingZeros(std::string text) {
  // Without this, "100" would shrink to "1".
  if (text.find('.') == std::string::npos) return text;
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

std::string DropLeadingZero(std::string text) {
  std::size_t at = text[0] == '-' ? 1 : 0;
  // Needs a point right after the zero, so a lone "0" stays.
  if (text.size() > at + 1 && text[at] == '0' && text[at + 1] == '.') text.erase(at, 1);
  return text;
}

bool CopyOut(const std::string& text, ACHAR* out, std::size_t length) {
  // The length includes the terminator: "12.5" needs 5. On failure the buffer is not written.
  if (!out || text.size() + 1 > length) return false;
  for (std::size_t i = 0; i < text.size(); ++i) out[i] = ACHAR(static_cast<unsigned char>(text[i]));
  out[text.size()] = L'\0';
  return true;
}

std::optional<std::string> Narrow(const ACHAR* text) {
  if (!text) return std::nullopt;
  std::string out;
  for (const ACHAR* p = text; *p; ++p) {
    // One character outside ASCII fails the whole text; the negative test matters where wchar_t is
    // signed.
    if (*p < 0 || *p > 0x7F) return std::nullopt;
    out.push_back(char(*p));
  }
  return out;
}

bool Reader::take(char c) {
  char n = peek();
  auto lower = [](char x) { return (x >= 'A' && x <= 'Z') ? char(x + 32) : x; };
  // The atEnd test keeps the '\0' that peek gives at the end from matching a request for '\0'.
  if (atEnd() || lower(n) != lower(c)) return false;
  ++m_pos;
  return true;
}

void Reader::skipBlanks() {
  while (!atEnd() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t')) ++m_pos;
}

std::optional<double> Reader::number(bool allowExponent) {
  std::size_t start = m_pos, p = m_pos;
  auto digit = [&](std::size_t i) { return i < m_text.size() && m_text[i] >= '0' && m_text[i] <= '9'; };
  std::size_t intDigits = 0, fracDigits = 0;
  while (digit(p)) ++p, ++intDigits;
  if (p < m_text.size() && m_text[p] == '.') {
    ++p;
    while (digit(p)) ++p, ++fracDigits;
  }
  // A lone "." is no number, though ".5" and "12." are.
  if (intDigits + fracDigits == 0) return std::nullopt;
  if (allowExponent && p < m_text.size() && (m_text[p] == 'e' || m_text[p] == 'E')) {
    std::size_t q = p + 1;
    if (q < m_text.size() && (m_text[q] == '+' || m_text[q] == '-')) ++q;
    // The exponent counts only with a digit in it: "12ex" reads as 12 and leaves the cursor at
    // "ex".
    if (digit(q)) {
      while (digit(q)) ++q;
      p = q;
    }
  }
  double value = 0.0;
  auto r = std::from_chars(m_text.data() + start, m_text.data() + p, value);
  // Out of range input such as "1e999" fails here, before m_pos moves.
  if (r.ec != std::errc() || r.ptr != m_text.data() + p || !std::isfinite(value)) return std::nullopt;
  m_pos = p;
  return value;
}

std::optional<std::int64_t> Reader::integer() {
  std::size_t start = m_pos, p = m_pos;
  while (p < m_text.size() && m_text[p] >= '0' && m_text[p] <= '9') ++p;
  if (p == start) return std::nullopt;
  std::int64_t value = 0;
  auto r = std::from_chars(m_text.data() + start, m_text.data() + p, value);
  // Digits beyond the 64-bit range fail rather than wrap.
  if (r.ec != std::errc()) return std::nullopt;
  m_pos = p;
  return value;
}

}  // namespace sb::cad::units
