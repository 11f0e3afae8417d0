/*
 * Interprets what a user types into a cell, given the cell's number format. ParseTypedInput tries
 * its readings in a fixed order, from empty and forced text through numbers, booleans and error
 * values to percentages, and keeps as text whatever fits none of them. Numbers are parsed in two
 * steps: IsDecimalShape settles the syntax, then ParseShaped converts. The result may also carry a
 * new number format for the cell.
 */
#include "sheet/model/typed_input.h"

#include <charconv>
#include <cmath>
#include <string>

#include "base/text.h"
#include "sheet/model/display_text.h"

namespace sb::sheet {

namespace {

std::wstring_view TrimBlanks(std::wstring_view t) {
  while (!t.empty() && t.front() == L' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == L' ') t.remove_suffix(1);
  return t;
}

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Checks the shape [+-] digits [. digits] [e [+-] digits] and whether a
// fraction was written.
bool IsDecimalShape(std::wstring_view t, bool* has_fraction) {
  std::size_t i = 0, n = t.size();
  if (i < n && (t[i] == L'+' || t[i] == L'-')) ++i;
  std::size_t int_digits = 0, frac_digits = 0;
  while (i < n && IsDigit(t[i])) ++i, ++int_digits;
  if (i < n && t[i] == L'.') {
    ++i;
    while (i < n && IsDigit(t[i])) ++i, ++frac_digits;
  }
  // One digit on either side of the point is enough: "5." and ".5" pass, "." and "+" do not.
  if (int_digits + frac_digits == 0) return false;
  if (i < n && (t[i] == L'e' || t[i] == L'E')) {
    ++i;
    if (i < n && (t[i] == L'+' || t[i] == L'-')) ++i;
    std::size_t exp_digits = 0;
    while (i < n && IsDigit(t[i])) ++i, ++exp_digits;
    if (exp_digits == 0) return false;
  }
  if (has_fraction) *has_fraction = frac_digits > 0;
  return i == n;
}

// Expects a text that passed IsDecimalShape, so each character is ASCII and fits a char. Plus
// signs are dropped because from_chars refuses a leading one; "1e+5" means the same as "1e5".
std::optional<double> ParseShaped(std::wstring_view t) {
  std::string ascii;
  ascii.reserve(t.size());
  for (wchar_t c : t)
    if (c != L'+') ascii.push_back(static_cast<char>(c));
  double value = 0;
  auto r = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
  // A number beyond the range of a double, such as "1e999", gives nothing, so ParseTypedInput
  // keeps it as text.
  if (r.ec != std::errc() || r.ptr != ascii.data() + ascii.size() || !std::isfinite(value)) return std::nullopt;
  return value == 0 ? 0.0 : value;  // "-0" is zero, as the spreadsheet keeps it
}

std::optional<CellError> ErrorNoCase(std::wstring_view t) {
  if (t.empty() || t.front() != L'#') return std::nullopt;
  std::wstring upper(t);
  for (auto& c : upper)
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
  return ParseErrorText(upper);
}

}  // namespace

std::optional<double> ParseDecimal(std::wstring_view text) {
  std::wstring_view t = TrimBlanks(text);
  if (!IsDecimalShape(t, nullptr)) return std::nullopt;
  return ParseShaped(t);
}

TypedInput ParseTypedInput(std::wstring_view text, std::wstring_view number_format) {
  if (text.empty()) return {CellValue(), std::nullopt};
  // This comes before the apostrophe rule: in a text cell "'5" keeps its apostrophe, elsewhere it
  // becomes the text "5".
  if (number_format == kTextFormat) return {CellValue::Text(text), std::nullopt};
  if (text.front() == L'\'') return {CellValue::Text(text.substr(1)), std::nullopt};

  if (auto n = ParseDecimal(text)) return {CellValue::Number(*n), std::nullopt};
  if (EqualsNoCase(text, L"TRUE")) return {CellValue::Boolean(true), std::nullopt};
  if (EqualsNoCase(text, L"FALSE")) return {CellValue::Boolean(false), std::nullopt};
  if (auto e = ErrorNoCase(text)) return {CellValue::Error(*e), std::nullopt};

  std::wstring_view t = TrimBlanks(text);
  if (!t.empty() && t.back() == L'%') {
    std::wstring_view body = TrimBlanks(t.substr(0, t.size() - 1));
    bool fraction = false;
    if (IsDecimalShape(body, &fraction)) {
      if (auto n = ParseShaped(body)) {
        std::optional<std::wstring> format;
        // Only a General cell takes on a percent format: "5%" stores 0.05 with "0%", "12.5%"
        // stores 0.125 with "0.00%". A cell with another format gets the value alone.
        if (number_format == kGeneralFormat) format = fraction ? L"0.00%" : L"0%";
        return {CellValue::Number(*n / 100), format};
      }
    }
  }
  return {CellValue::Text(text), std::nullopt};
}

}  // namespace sb::sheet
