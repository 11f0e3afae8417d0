/*
 * Converts numbers and dates to US English text and back for variant conversions. The formatters
 * build plain ASCII and widen it at the end, and a value with no text form gives nullopt.
 * ParseNumberText strips sign and currency marks, then produces a nearest double and, when the
 * digits fit, an exact scaled integer. Dates go through a day count from 1970, shifted by
 * kEpochOffset to the variant's own day zero. FormatDate and ParseDateText must agree on how a
 * negative date carries its time. Nothing here keeps state between calls.
 */
#include "variant_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace sb::com {

namespace {

// Copies char by char without decoding, so it suits only ASCII, which is all the formatters here
// produce.
std::wstring Widen(std::string_view s) { return std::wstring(s.begin(), s.end()); }

// Proleptic Gregorian calendar, days counted from 1 January 1970.
void CivilFromDays(long long z, long long* y, unsigned* m, unsigned* d) {
  // Makes day 0 the 1st of March of year 0. With years starting in March the leap day comes last
  // and does not disturb the month arithmetic.
  z += 719468;
  // An era is 400 years, 146097 days. Division truncates toward zero, so negative days are shifted
  // first to round down: z = -1 gives era -1, not 0.
  long long era = (z >= 0 ? z : z - 146096) / 146097;
  auto doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out before dividing by 365. The last day of an era, 146096, becomes 145999
  // and so stays in year 399.
  unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0, so January and February come out as 10 and 11 and belong to the
  // next calendar year, which the final term for the year adds.
  unsigned mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = static_cast<long long>(yoe) + era * 400 + (*m <= 2);
}

// The inverse of CivilFromDays, with the same March-based years. For 1 January 1970 the year
// becomes 1969, era 4, day of era 135080, and 584388 + 135080 - 719468 = 0.
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  y -= m <= 2;
  long long era = (y >= 0 ? y : y - 399) / 400;
  auto yoe = static_cast<unsigned>(y - era * 400);
  unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

constexpr long long kEpochOffset = 25569;  // 1 January 1970 as a variant date

bool IsLeap(long long y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
// The month must be 1 to 12, because it indexes the table; ParseDateText tests it first.
unsigned DaysInMonth(long long y, unsigned m) {
  static constexpr unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\u00A0'; }

std::wstring_view Trim(std::wstring_view t) {
  while (!t.empty() && IsBlank(t.front())) t.remove_prefix(1);
  while (!t.empty() && IsBlank(t.back())) t.remove_suffix(1);
  return t;
}

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Bounds the scaling loop in ParseNumberText, well below the Int128 maximum of about 1.7e38.
constexpr Int128 kExactLimit = static_cast<Int128>(1000000000000000000LL) * 100000000000000000LL;  // 1e35

}  // namespace

std::optional<std::wstring> FormatReal(double value, int significantDigits) {
  if (!std::isfinite(value)) return std::nullopt;
  if (value == 0) return std::wstring(L"0");  // also for -0
  char buf[64];
  // General format drops trailing zeros and turns to an exponent when the number is very small or
  // has more integer digits than the precision. With 15 digits, 0.1 + 0.2 gives "0.3" and 1e21
  // gives "1e+21".
  auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, significantDigits);
  std::string text(buf, result.ptr);
  for (char& c : text)
    if (c == 'e') c = 'E';
  return Widen(text);
}

std::wstring FormatScaled(const ScaledNumber& value) {
  bool negative = value.mantissa < 0;
  // Adds one before negating, since the most negative Int128 has no positive counterpart. For -5
  // this is 4 + 1.
  UInt128 m = negative ? static_cast<UInt128>(-(value.mantissa + 1)) + 1
                                 : static_cast<UInt128>(value.mantissa);
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(m % 10)));
    m /= 10;
  } while (m != 0);
  int scale = value.scale;
  // Trailing zeros of the fraction are not shown.
  while (scale > 0 && digits.size() > 1 && digits.back() == '0') {
    // Dropping a zero and lowering the scale together keeps the value: 12500 at scale 4 becomes
    // 125 at scale 2, "1.25".
    digits.pop_back();
    --scale;
  }
  if (scale > 0 && digits == "0") scale = 0;
  if (scale > 0) {
    // Pads so that one digit is left before the point: mantissa 1 at scale 4 becomes "00001", then
    // "0.0001".
    if (static_cast<int>(digits.size()) <= scale)
      digits.insert(0, static_cast<std::size_t>(scale) - digits.size() + 1, '0');
    digits.insert(digits.size() - static_cast<std::size_t>(scale), 1, '.');
  }
  if (negative && digits != "0") digits.insert(0, 1, '-');
  return Widen(digits);
}

std::optional<std::wstring> FormatDate(DATE value) {
  if (!IsValidDate(value)) return std::nullopt;
  // Truncates toward zero, so -1.25 splits into day -1 and a quarter day forward, 06:00.
  double dayPart = std::trunc(value);
  long long seconds = std::llround(std::fabs(value - dayPart) * 86400.0);
  long long day = static_cast<long long>(dayPart);
  if (seconds >= 86400) {  // rounded up to the next midnight
    seconds -= 86400;
    day += 1;
  }
  std::string out;
  char buf[48];
  // Day 0 stands for a time without a date, so its date is left out.
  if (day != 0) {
    long long y;
    unsigned m, d;
    CivilFromDays(day - kEpochOffset, &y, &m, &d);
    std::snprintf(buf, sizeof buf, "%u/%u/%04lld", m, d, y);
    out = buf;
  }
  // Midnight is left out after a date, but day 0 still writes it, so the text is never empty: 0.0
  // gives "12:00:00 AM".
  if (seconds != 0 || day == 0) {
    long long h = seconds / 3600, mi = seconds / 60 % 60, s = seconds % 60;
    long long h12 = h % 12 == 0 ? 12 : h % 12;
    std::snprintf(buf, sizeof buf, "%s%lld:%02lld:%02lld %s", out.empty() ? "" : " ", h12, mi, s, h < 12 ? "AM" : "PM");
    out += buf;
  }
  return Widen(out);
}

std::optional<ParsedNumber> ParseNumberText(std::wstring_view text) {
  std::wstring_view t = Trim(text);
  bool negative = false;
  // Accounting style: "($1,234.50)" reads as -1234.50.
  if (t.size() >= 2 && t.front() == L'(' && t.back() == L')') {
    negative = true;
    t = Trim(t.substr(1, t.size() - 2));
  }
  if (!t.empty() && t.front() == L'$') t = Trim(t.substr(1));
  if (!t.empty() && (t.front() == L'+' || t.front() == L'-')) {
    if (negative) return std::nullopt;  // "(-1)" is not a number
    negative = t.front() == L'-';
    // Blanks after the sign are not skipped, so "- 5" fails while "-$5" and "$-5" are both read.
    t = t.substr(1);
    if (!t.empty() && t.front() == L'$') t = t.substr(1);
  }
  if (t.empty()) return std::nullopt;

  ParsedNumber out;
  // &H and &O: hexadecimal and octal integers.
  if (t.size() >= 3 && t[0] == L'&' && (t[1] == L'H' || t[1] == L'h' || t[1] == L'O' || t[1] == L'o')) {
    unsigned base = (t[1] == L'H' || t[1] == L'h') ? 16 : 8;
    UInt128 v = 0;
    for (wchar_t c : t.substr(2)) {
      int d = IsDigit(c)                 ? c - L'0'
              : (c >= L'a' && c <= L'f') ? c - L'a' + 10
              : (c >= L'A' && c <= L'F') ? c - L'A' + 10
                                         : 99;
      if (d >= static_cast<int>(base)) return std::nullopt;
      v = v * base + static_cast<unsigned>(d);
      // Checked after each digit, so v fits 64 bits before every multiplication and the 128-bit
      // arithmetic cannot overflow.
      if (v > static_cast<UInt128>(UINT64_MAX)) return std::nullopt;
    }
    out.exact = true;
    out.scaled.mantissa = negative ? -static_cast<Int128>(v) : static_cast<Int128>(v);
    out.real = static_cast<double>(out.scaled.mantissa);
    return out;
  }

  // Plain text for from_chars, without separators or point: "1,234.5" becomes "12345e-1".
  std::string canonical = negative ? "-" : "";
  std::string digits;  // mantissa digits, integer part then fraction
  int fractionDigits = 0;
  std::size_t i = 0;
  bool anyDigit = false;
  for (; i < t.size(); ++i) {
    wchar_t c = t[i];
    if (IsDigit(c)) {
      digits.push_back(static_cast<char>(c));
      anyDigit = true;
    } else if (c == L',' && anyDigit && i + 1 < t.size() && IsDigit(t[i + 1])) {
      // Needs a digit on both sides, but group sizes are not checked: "1,2,3" reads as 123.
      continue;  // thousands separator
    } else {
      break;
    }
  }
  if (i < t.size() && t[i] == L'.') {
    for (++i; i < t.size() && IsDigit(t[i]); ++i) {
      digits.push_back(static_cast<char>(t[i]));
      ++fractionDigits;
      anyDigit = true;
    }
  }
  if (!anyDigit) return std::nullopt;
  long long exponent = 0;
  if (i < t.size() && (t[i] == L'E' || t[i] == L'e' || t[i] == L'D' || t[i] == L'd')) {
    ++i;
    bool expNegative = false;
    if (i < t.size() && (t[i] == L'+' || t[i] == L'-')) expNegative = t[i++] == L'-';
    if (i >= t.size() || !IsDigit(t[i])) return std::nullopt;
    // Stops growing at six digits, which prevents overflow, yet still consumes the remaining
    // digits.
    for (; i < t.size() && IsDigit(t[i]); ++i)
      if (exponent < 100000) exponent = exponent * 10 + (t[i] - L'0');
    if (expNegative) exponent = -exponent;
  }
  if (i != t.size()) return std::nullopt;

  canonical += digits.empty() ? "0" : digits;
  canonical += "e" + std::to_string(exponent - fractionDigits);
  double real = 0;
  auto parsed = std::from_chars(canonical.data(), canonical.data() + canonical.size(), real);
  // from_chars reports overflow and underflow with the same error, so the sign of the approximate
  // magnitude tells them apart: 401 for "1e400", -399 for "1e-400".
  if (parsed.ec == std::errc::result_out_of_range) {
    // Too large is infinite (so an overflow later); too small is zero.
    bool huge = exponent - fractionDigits + static_cast<long long>(digits.size()) > 0;
    real = huge ? (negative ? -HUGE_VAL : HUGE_VAL) : 0.0;
  } else if (parsed.ec != std::errc()) {
    return std::nullopt;
  }
  out.real = real;

  // The exact form, when it fits.
  std::size_t first = digits.find_first_not_of('0');
  std::string significant = first == std::string::npos ? "" : digits.substr(first);
  long long scale = fractionDigits - exponent;
  // Removes only the zeros that push the scale beyond 28; other trailing zeros stay in the
  // mantissa.
  while (scale > 28 && !significant.empty() && significant.back() == '0') {
    significant.pop_back();
    --scale;
  }
  if (significant.empty()) scale = 0;
  // Up to 35 digits fit an Int128. A negative scale is then multiplied away: "1.5E3" starts as 15
  // with scale -2 and ends as 1500 with scale 0.
  if (significant.size() <= 35 && scale <= 28 && scale >= -35) {
    Int128 m = 0;
    for (char c : significant) m = m * 10 + (c - '0');
    bool fits = true;
    for (; scale < 0; ++scale) {
      if (m > kExactLimit / 10) {
        fits = false;
        break;
      }
      m *= 10;
    }
    if (fits) {
      out.exact = true;
      out.scaled.mantissa = negative ? -m : m;
      out.scaled.scale = static_cast<int>(scale);
    }
  }
  return out;
}

namespace {

// Reads a run of digits (1 to maxDigits); false when there is none.
bool ReadNumber(std::wstring_view t, std::size_t* pos, int maxDigits, long long* value, int* count = nullptr) {
  std::size_t start = *pos;
  long long v = 0;
  while (*pos < t.size() && IsDigit(t[*pos]) && static_cast<int>(*pos - start) < maxDigits)
    v = v * 10 + (t[(*pos)++] - L'0');
  // A digit left after maxDigits is a failure too, so "123" is not read as 12. On failure *pos may
  // have moved while *value is untouched.
  if (*pos == start || (*pos < t.size() && IsDigit(t[*pos]))) return false;
  *value = v;
  if (count) *count = static_cast<int>(*pos - start);
  return true;
}

void SkipBlanks(std::wstring_view t, std::size_t* pos) {
  while (*pos < t.size() && IsBlank(t[*pos])) ++*pos;
}

// The word must be in upper case, and pos must not exceed t.size(), or the unsigned subtraction
// wraps.
bool MatchNoCase(std::wstring_view t, std::size_t pos, std::wstring_view word) {
  if (t.size() - pos < word.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k) {
    wchar_t c = t[pos + k];
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - 32);
    if (c != word[k]) return false;
  }
  return true;
}

}  // namespace

std::optional<DATE> ParseDateText(std::wstring_view text) {
  std::wstring_view t = Trim(text);
  std::size_t pos = 0;
  bool haveDate = false, haveTime = false;
  // The defaults are variant day 0, so a time alone yields just its fraction.
  long long year = 1899, month = 12, day = 30;
  long long hour = 0, minute = 0, second = 0;

  // Date: M/D/Y (US order) or Y-M-D.
  {
    // Works on a copy of the position, so "10:30", which starts like a date, is read again from
    // the start as a time.
    std::size_t p = pos;
    long long a, b, c;
    int aDigits = 0, cDigits = 0;
    if (ReadNumber(t, &p, 4, &a, &aDigits) && p < t.size() && (t[p] == L'/' || t[p] == L'-')) {
      wchar_t sep = t[p++];
      if (ReadNumber(t, &p, 2, &b) && p < t.size() && t[p] == sep) {
        ++p;
        if (ReadNumber(t, &p, 4, &c, &cDigits)) {
          if (aDigits == 4 && sep == L'-') {
            year = a, month = b, day = c;
          } else if (aDigits <= 2 && sep == L'/') {
            month = a, day = b, year = c;
            // Years of one or two digits: 29 becomes 2029 and 30 becomes 1930.
            if (cDigits <= 2) year += year < 30 ? 2000 : 1900;
          } else {
            return std::nullopt;
          }
          // The order matters: the month is checked before DaysInMonth uses it as an index.
          if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 ||
              day > DaysInMonth(year, static_cast<unsigned>(month)))
            return std::nullopt;
          haveDate = true;
          pos = p;
        }
      }
    }
  }
  SkipBlanks(t, &pos);
  // Time: h:mm[:ss] with an optional AM/PM.
  if (pos < t.size()) {
    if (!ReadNumber(t, &pos, 2, &hour) || pos >= t.size() || t[pos] != L':') return std::nullopt;
    ++pos;
    if (!ReadNumber(t, &pos, 2, &minute)) return std::nullopt;
    if (pos < t.size() && t[pos] == L':') {
      ++pos;
      if (!ReadNumber(t, &pos, 2, &second)) return std::nullopt;
    }
    SkipBlanks(t, &pos);
    int half = 0;  // 1 AM, 2 PM
    // The two-letter forms go first; otherwise "A" would match and leave an "M" that fails the end
    // check.
    if (MatchNoCase(t, pos, L"AM")) half = 1, pos += 2;
    else if (MatchNoCase(t, pos, L"PM")) half = 2, pos += 2;
    else if (MatchNoCase(t, pos, L"A")) half = 1, pos += 1;
    else if (MatchNoCase(t, pos, L"P")) half = 2, pos += 1;
    if (half != 0) {
      if (hour < 1 || hour > 12) return std::nullopt;
      // 12 AM becomes 0, 12 PM stays 12 and 1 PM becomes 13.
      hour = hour % 12 + (half == 2 ? 12 : 0);
    }
    if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
    haveTime = true;
  }
  SkipBlanks(t, &pos);
  if (pos != t.size() || (!haveDate && !haveTime)) return std::nullopt;
  long long serial = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) + kEpochOffset;
  double fraction = static_cast<double>(hour * 3600 + minute * 60 + second) / 86400.0;
  // Before day 0 the fraction is subtracted, matching FormatDate: 06:00 on 29 December 1899 is -1
  // - 0.25 = -1.25.
  return serial >= 0 ? static_cast<double>(serial) + fraction : static_cast<double>(serial) - fraction;
}

}  // namespace sb::com
