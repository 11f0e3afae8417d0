/*
 * Checks the text a cell shows for its value and number format. FormatGeneral handles plain
 * numbers, and DisplayText chooses by the kind of value and then by the format. Results must not
 * depend on the process locale, which the last test changes and puts back.
 */
#include "sheet/model/display_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace sb::sheet {
namespace {

// Cuts each wide character to one byte, which is right only for ASCII, as the expected texts are.
std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

// The width limit is 11 characters without the sign: 12345678901 fits, 123456789012 turns to an
// exponent, and 99999999999.6 does too because it rounds up to twelve digits. A third keeps nine
// decimals, with or without a minus.
TEST(DisplayText, GeneralNumbers) {
  struct Case {
    double number;
    const char* shown;
  } cases[] = {
      {7, "7"},
      {1.5, "1.5"},
      {-2, "-2"},
      {0, "0"},
      {1.0 / 3, "0.333333333"},
      {2.0 / 3, "0.666666667"},
      {-1.0 / 3, "-0.333333333"},
      {1e20, "1E+20"},
      {123456789012.0, "1.23457E+11"},
      {12345678901.0, "12345678901"},
      {1234567890.12, "1234567890"},
      {123456.789012, "123456.789"},
      {0.0001, "0.0001"},
      {0.000123456789, "0.000123457"},
      {0.00001, "1E-05"},
      {1.5e-10, "1.5E-10"},
      {1e100, "1E+100"},
      {99999999999.6, "1E+11"},
      {0.1 + 0.2, "0.3"},
      {1000000, "1000000"},
      {3.14159265358979, "3.141592654"},
  };
  for (const auto& c : cases) EXPECT_EQ(Narrow(FormatGeneral(c.number)), c.shown) << c.number;
}

TEST(DisplayText, KindsAndFormats) {
  EXPECT_EQ(DisplayText(CellValue(), L"General"), L"");
  EXPECT_EQ(DisplayText(CellValue::Boolean(true), L"General"), L"TRUE");
  EXPECT_EQ(DisplayText(CellValue::Boolean(false), L"@"), L"FALSE");
  EXPECT_EQ(DisplayText(CellValue::Error(CellError::NA), L"General"), L"#N/A");
  EXPECT_EQ(DisplayText(CellValue::Error(CellError::Div0), L"General"), L"#DIV/0!");
  EXPECT_EQ(DisplayText(CellValue::Text(L"007"), L"@"), L"007");
  EXPECT_EQ(DisplayText(CellValue::Text(L"  spaced "), L"General"), L"  spaced ");
  struct Case {
    double number;
    const wchar_t* format;
    const char* shown;
  } cases[] = {
      {0.5, L"0%", "50%"},           {0.125, L"0.00%", "12.50%"},      {1234567.891, L"#,##0.00", "1,234,567.89"},
      {-1234, L"#,##0", "-1,234"},   {2.5, L"0.00", "2.50"},           {7, L"@", "7"},
      {12345, L"0.00E+00", "1.23E+04"}, {3, L"mm-dd-yy", "3"},         {-0.001, L"0.00", "0.00"},
  };
  // Percent multiplies by 100, so 0.125 shows as 12.50%. -0.001 rounds to zero under two decimals
  // and loses its minus sign.
  for (const auto& c : cases)
    EXPECT_EQ(Narrow(DisplayText(CellValue::Number(c.number), c.format)), c.shown) << c.number;
}

TEST(DisplayText, IgnoresTheProcessLocale) {
  // The test command provides a decimal-comma locale; the spreadsheet's text
  // must not change with it.
  const char* old = std::setlocale(LC_ALL, nullptr);
  // Copied because the next setlocale call may overwrite the string that the pointer refers to.
  std::string saved = old ? old : "C";
  // A failed setlocale changes nothing, so skipping here needs no restore.
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE.UTF-8 locale";
  EXPECT_EQ(FormatGeneral(1.5), L"1.5");
  EXPECT_EQ(DisplayText(CellValue::Number(1234.5), L"#,##0.00"), L"1,234.50");
  // The locale belongs to the whole process, so later tests would inherit it. The checks above are
  // EXPECT, which lets this line run even when they fail.
  std::setlocale(LC_ALL, saved.c_str());
}

}  // namespace
}  // namespace sb::sheet
