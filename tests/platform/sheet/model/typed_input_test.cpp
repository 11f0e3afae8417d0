/*
 * Checks how text typed into a cell becomes a value. ParseTypedInput gets the text and the cell's
 * present number format, and returns the value together with a format the cell should take, if
 * any. Each row of the table is parsed twice, first as General and then as text, so one list of
 * inputs covers both readings.
 */
#include "sheet/model/typed_input.h"

#include <gtest/gtest.h>

#include "sheet/model/display_text.h"

namespace sb::sheet {
namespace {

TEST(TypedInput, GeneralVersusText) {
  struct Case {
    const wchar_t* typed;
    CellValue general;
    const wchar_t* general_format;  // the format the cell takes, or nullptr
  } cases[] = {
      {L"007", CellValue::Number(7), nullptr},
      {L"1.5", CellValue::Number(1.5), nullptr},
      {L"-2", CellValue::Number(-2), nullptr},
      {L"+3", CellValue::Number(3), nullptr},
      {L".5", CellValue::Number(0.5), nullptr},
      {L"1e3", CellValue::Number(1000), nullptr},
      {L"2.5E-2", CellValue::Number(0.025), nullptr},
      {L" 12 ", CellValue::Number(12), nullptr},
      {L"-0", CellValue::Number(0), nullptr},
      {L"TRUE", CellValue::Boolean(true), nullptr},
      {L"false", CellValue::Boolean(false), nullptr},
      {L"#N/A", CellValue::Error(CellError::NA), nullptr},
      {L"#div/0!", CellValue::Error(CellError::Div0), nullptr},
      {L"50%", CellValue::Number(0.5), L"0%"},
      {L"12.5%", CellValue::Number(0.125), L"0.00%"},
      {L"=A1", CellValue::Text(L"=A1"), nullptr},
      {L"3/15/2023", CellValue::Text(L"3/15/2023"), nullptr},
      {L"1/2", CellValue::Text(L"1/2"), nullptr},
      {L"$12.50", CellValue::Text(L"$12.50"), nullptr},
      {L"1,000", CellValue::Text(L"1,000"), nullptr},
      {L"1e400", CellValue::Text(L"1e400"), nullptr},
      {L"12abc", CellValue::Text(L"12abc"), nullptr},
      {L"1.2.3", CellValue::Text(L"1.2.3"), nullptr},
      {L"e5", CellValue::Text(L"e5"), nullptr},
      {L" TRUE", CellValue::Text(L" TRUE"), nullptr},
      {L"'007", CellValue::Text(L"007"), nullptr},
      {L"", CellValue(), nullptr},
      {L"Door", CellValue::Text(L"Door"), nullptr},
  };
  for (const auto& c : cases) {
    TypedInput g = ParseTypedInput(c.typed, kGeneralFormat);
    EXPECT_EQ(g.value, c.general) << "General: " << std::wstring(c.typed);
    // A format comes back for the percent rows alone: "50%" gives 0.5 with "0%", while "12.5%"
    // gives 0.125 with "0.00%" because decimals were typed.
    EXPECT_EQ(g.number_format.has_value(), c.general_format != nullptr);
    // The line above has already reported a missing or surplus format; this guard keeps an empty
    // optional from being dereferenced.
    if (c.general_format && g.number_format) {
      EXPECT_EQ(*g.number_format, c.general_format);
    }

    // Under "@" everything is kept as written.
    TypedInput t = ParseTypedInput(c.typed, kTextFormat);
    // Empty input gives an empty value even in a text cell, not a text of length zero.
    if (std::wstring(c.typed).empty()) {
      EXPECT_TRUE(t.value.empty());
    } else {
      // The leading apostrophe is kept here: "'007" stays "'007", whereas General drops the mark
      // and stores the text "007".
      EXPECT_EQ(t.value, CellValue::Text(c.typed));
    }
    EXPECT_FALSE(t.number_format.has_value());
  }
}

TEST(TypedInput, PercentKeepsAnExistingNumberFormat) {
  // The percent sign still divides by 100, but a cell that already has a number format is not
  // given another.
  TypedInput t = ParseTypedInput(L"50%", L"0.00");
  EXPECT_EQ(t.value, CellValue::Number(0.5));
  EXPECT_FALSE(t.number_format.has_value());
}

}  // namespace
}  // namespace sb::sheet
