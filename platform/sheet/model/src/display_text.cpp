/*
 * Turns a cell value into the text a cell shows. Only numbers depend on the number format:
 * DisplayText rounds them to 15 digits and tries the formats FormatKnown handles, and falls back
 * to FormatGeneral for the rest. The helpers below work on magnitudes as plain ASCII strings, and
 * the sign is put in front at the end, so that it takes no part in widths or digit grouping.
 */
#include "sheet/model/display_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace sb::sheet {

namespace {

// The General format's room: 11 characters, the minus sign aside.
constexpr int kGeneralWidth = 11;

// The largest double has 309 digits before the point, so the buffer has room for the few decimals
// asked for here.
std::string Fixed(double a, int decimals) {
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::fixed, decimals);
  return std::string(buf, r.ptr);
}

std::string StripFraction(std::string s) {
  // Without this test the zeros of a whole number would go too, and "100" would become "1".
  if (s.find('.') == std::string::npos) return s;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

// Mantissa with the given decimals, "E", sign, at least two exponent digits.
std::string Scientific(double a, int decimals, bool strip) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, decimals);
  std::string s(buf, r.ptr);
  auto e = s.find('e');
  std::string mantissa = s.substr(0, e);
  std::string exponent = s.substr(e + 1);  // "+20", "-05", "+100"
  if (strip) mantissa = StripFraction(mantissa);
  return mantissa + "E" + exponent;
}

// Reads the exponent from the printed form, so a carry in rounding counts: 9.999999999999999
// prints as 1.00000000000000e+01 and gives 1, not 0.
int DecimalExponent(double a) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, 14);
  std::string s(buf, r.ptr);
  return std::atoi(s.c_str() + s.find('e') + 1);
}

std::string GeneralMagnitude(double a) {
  int exp10 = DecimalExponent(a);
  if (exp10 >= kGeneralWidth || exp10 <= -5) {
    // "E+XX" takes four characters, "E+XXX" five; "d." two more.
    int exponent_chars = std::abs(exp10) >= 100 ? 5 : 4;
    // For 1.23456789e20 this leaves 11 - 4 - 2 = 5 decimals and gives "1.23457E+20", exactly 11
    // characters.
    return Scientific(a, kGeneralWidth - exponent_chars - 2, true);
  }
  int int_digits = exp10 >= 0 ? exp10 + 1 : 1;
  // The point takes one character: 1/3 has one whole digit, so 9 decimals remain and it shows as
  // "0.333333333".
  int decimals = std::max(0, kGeneralWidth - int_digits - 1);
  std::string s = StripFraction(Fixed(a, decimals));
  // 99999999999.6 has 11 whole digits and no room for decimals, so it rounds to "100000000000" and
  // is shown as "1E+11" instead.
  auto point = s.find('.');
  if ((point == std::string::npos ? s.size() : point) > static_cast<std::size_t>(kGeneralWidth))
    return Scientific(a, kGeneralWidth - 6, true);  // rounding carried into a twelfth digit
  return s;
}

std::string Grouped(std::string digits) {
  auto point = digits.find('.');
  std::string whole = digits.substr(0, point);
  std::string rest = point == std::string::npos ? "" : digits.substr(point);
  std::string out;
  for (std::size_t i = 0; i < whole.size(); ++i) {
    // A comma goes in wherever a multiple of three digits is left: "1234567" gets one before the 2
    // and one before the 5.
    if (i > 0 && (whole.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(whole[i]);
  }
  return out + rest;
}

std::wstring Widen(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// Rounds to the 15 significant digits the spreadsheet keeps of a number.
double Keep15(double x) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 14);
  double out = x;
  std::from_chars(buf, r.ptr, out);
  return out;
}

// Numbers in one of the common built-in formats; nothing for the others.
bool FormatKnown(double x, std::wstring_view format, std::string& out) {
  double a = std::fabs(x);
  std::string body;
  if (format == L"0") body = Fixed(a, 0);
  else if (format == L"0.00") body = Fixed(a, 2);
  else if (format == L"#,##0") body = Grouped(Fixed(a, 0));
  else if (format == L"#,##0.00") body = Grouped(Fixed(a, 2));
  else if (format == L"0%") body = Fixed(a * 100, 0) + "%";
  else if (format == L"0.00%") body = Fixed(a * 100, 2) + "%";
  else if (format == L"0.00E+00") body = Scientific(a, 2, false);
  else return false;
  // A negative number that rounds to zero shows no minus sign.
  bool zero = body.find_first_not_of("0.,%E+-") == std::string::npos;
  // In "0.00", -0.001 becomes "0.00" but -0.006 becomes "-0.01".
  out = (x < 0 && !zero) ? "-" + body : body;
  return true;
}

}  // namespace

std::wstring FormatGeneral(double number) {
  if (std::isnan(number) || std::isinf(number)) return L"#NUM!";
  double x = Keep15(number);
  if (x == 0) return L"0";
  std::string s = GeneralMagnitude(std::fabs(x));
  return Widen(x < 0 ? "-" + s : s);
}

std::wstring DisplayText(const CellValue& value, std::wstring_view number_format) {
  switch (value.kind()) {
    case CellValue::Kind::Empty: return {};
    case CellValue::Kind::Text: return value.text();
    case CellValue::Kind::Boolean: return value.boolean() ? L"TRUE" : L"FALSE";
    case CellValue::Kind::Error: return std::wstring(ErrorText(value.error()));
    case CellValue::Kind::Number: {
      std::string known;
      // Infinities and NaN skip the known formats, so that FormatGeneral shows them as "#NUM!"
      // whatever the cell's format.
      if (std::isfinite(value.number()) && FormatKnown(Keep15(value.number()), number_format, known))
        return Widen(known);
      return FormatGeneral(value.number());
    }
  }
  return {};
}

}  // namespace sb::sheet
