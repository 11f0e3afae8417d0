// Formulas: typed in as the spreadsheet takes them, calculated by the
// workbook's formula engine, and calculated again when their inputs change.
#include <gtest/gtest.h>

#include "base/text.h"
#include "sheet/model/application.h"
#include "sheet/model/formula_text.h"

namespace sb::sheet {
namespace {

std::string FormulaOf(const Worksheet& s, CellRef c) { return s.Formula(c) ? *s.Formula(c) : "(none)"; }

TEST(Formulas, TypedInputBecomesAFormulaExceptUnderTheTextFormat) {
  Application app;
  Worksheet& s = *app.AddWorkbook()->Sheet(0);
  struct Case {
    const wchar_t* typed;
    const char* formula;
    CellValue value;
  } cases[] = {
      {L"=1+2", "1+2", CellValue::Number(3)},
      {L"=CONCATENATE(\"a\",\"b\")", "CONCATENATE(\"a\",\"b\")", CellValue::Text(L"ab")},
      {L"=1/0", "1/0", CellValue::Error(CellError::Div0)},
      {L"=", "(none)", CellValue::Text(L"=")},       // a lone "=" is a text
      {L"'=1+2", "(none)", CellValue::Text(L"=1+2")},  // the apostrophe forces text
      {L"7", "(none)", CellValue::Number(7)},        // a value replaces a formula
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(s.SetInput({1, 1}, c.typed).ok());
    EXPECT_EQ(FormulaOf(s, {1, 1}), c.formula) << c.formula;
    EXPECT_EQ(s.Value({1, 1}), c.value) << c.formula;
  }
  ASSERT_TRUE(s.SetNumberFormat(RangeRef::Cell({2, 1}), L"@").ok());
  ASSERT_TRUE(s.SetInput({2, 1}, L"=1+2").ok());
  EXPECT_EQ(s.Formula({2, 1}), nullptr);
  EXPECT_EQ(s.Value({2, 1}), CellValue::Text(L"=1+2"));
}

TEST(Formulas, DependantsFollowEveryWayOfWritingAndOnlyTheWrittenCellsAreReported) {
  Application app;
  Workbook& book = *app.AddWorkbook();
  Worksheet& one = *book.Sheet(0);
  Worksheet& two = *book.Sheet(1);
  std::vector<std::wstring> reported;
  app.SetChangeListener(
      [&](Worksheet& sheet, const RangeRef& r) { reported.push_back(sheet.name() + L"!" + FormatA1(r)); });
  ASSERT_TRUE(one.SetInput({1, 1}, L"2").ok());
  ASSERT_TRUE(one.SetInput({1, 2}, L"=A1*3").ok());
  ASSERT_TRUE(two.SetInput({1, 1}, L"=Sheet1!B1+SUM(Sheet1!A1:A3)").ok());
  EXPECT_EQ(two.Value({1, 1}), CellValue::Number(8));
  ASSERT_TRUE(one.SetValue({1, 1}, CellValue::Number(5)).ok());
  EXPECT_EQ(one.Value({1, 2}), CellValue::Number(15));
  EXPECT_EQ(two.Value({1, 1}), CellValue::Number(20));
  ASSERT_TRUE(one.SetBlock({{2, 1}, {3, 1}}, {CellInput::Typed(L"1"), CellInput::Exact(CellValue::Number(2))}).ok());
  EXPECT_EQ(two.Value({1, 1}), CellValue::Number(23));
  ASSERT_TRUE(one.SetValue({1, 1}, CellValue()).ok());  // cleared
  EXPECT_EQ(one.Value({1, 2}), CellValue::Number(0));
  EXPECT_EQ(reported.back(), L"Sheet1!A1");
  EXPECT_EQ(reported.size(), 6u);  // the six writes, no dependant

  // A renamed sheet takes its references with it, and they still calculate.
  ASSERT_TRUE(one.Rename(L"Site plan").ok());
  EXPECT_EQ(FormulaOf(two, {1, 1}), "'Site plan'!B1+SUM('Site plan'!A1:A3)");
  ASSERT_TRUE(one.SetValue({1, 1}, CellValue::Number(1)).ok());
  EXPECT_EQ(two.Value({1, 1}), CellValue::Number(3 + 4));
  book.AddSheet();  // a sheet before them all moves nothing
  ASSERT_TRUE(one.SetValue({1, 1}, CellValue::Number(2)).ok());
  EXPECT_EQ(two.Value({1, 1}), CellValue::Number(6 + 5));
}

TEST(Formulas, WhatTheEngineCannotCalculateKeepsItsResultAndTheRestCalculates) {
  Application app;
  Worksheet& s = *app.AddWorkbook()->Sheet(0);
  // A stored result, as a file brings it, for functions the engine does not
  // know or does not implement, and for a name it does not know.
  s.LoadCell({1, 2}, {CellValue::Number(42)});
  s.LoadFormula({1, 2}, "NOSUCHFUNCTION(A1)");
  s.LoadCell({1, 3}, {CellValue::Number(0.5)});
  s.LoadFormula({1, 3}, "RAND()");
  s.LoadCell({1, 4}, {CellValue::Number(7)});
  s.LoadFormula({1, 4}, "SomeDefinedName*2");
  s.LoadCell({1, 5}, {CellValue::Number(43)});
  s.LoadFormula({1, 5}, "B1+A1");
  s.parent()->CalculateMissing();
  ASSERT_TRUE(s.SetInput({1, 1}, L"10").ok());
  EXPECT_EQ(s.Value({1, 2}), CellValue::Number(42));
  EXPECT_EQ(s.Value({1, 3}), CellValue::Number(0.5));
  EXPECT_EQ(s.Value({1, 4}), CellValue::Number(7));
  EXPECT_EQ(s.Value({1, 5}), CellValue::Number(52));  // calculated from the kept 42
}

TEST(Formulas, MovedFormulasKeepTheirFixedPartsAsTheSpreadsheetMovesThem) {
  struct Case {
    const char* formula;
    std::int32_t rows, columns;
    const char* moved;
  } cases[] = {
      {"B2+C2", 3, 0, "B5+C5"},
      {"$B$2*B2+B$2+$B2", 1, 1, "$B$2*C3+C$2+$B3"},
      {"SUM(A1:B3)/Sums!C1", 2, 0, "SUM(A3:B5)/Sums!C3"},
      {"'Other sheet'!$A1&\"B2 stays\"", 4, 0, "'Other sheet'!$A5&\"B2 stays\""},
      {"SUM(A:A)+SUM(2:3)+LOG10(A1)", 1, 1, "SUM(B:B)+SUM(3:4)+LOG10(B2)"},
      {"Table1[Count]+Totals+TRUE+1.5E3", 5, 5, "Table1[Count]+Totals+TRUE+1.5E3"},
      {"A1-A2", -1, 0, "#REF!-A1"},  // moved off the sheet
      {"XFD1", 0, 1, "#REF!"},
  };
  for (const auto& c : cases) EXPECT_EQ(MoveFormula(c.formula, c.rows, c.columns), c.moved) << c.formula;
}

TEST(Formulas, TextsInArithmeticAreTakenAsTheSpreadsheetTakesThem) {
  Application app;
  Worksheet& s = *app.AddWorkbook()->Sheet(0);
  ASSERT_TRUE(s.SetValue({1, 1}, CellValue::Text(L"a")).ok());
  ASSERT_TRUE(s.SetValue({2, 1}, CellValue::Text(L"3")).ok());
  ASSERT_TRUE(s.SetValue({3, 1}, CellValue::Number(2)).ok());
  ASSERT_TRUE(s.SetValue({4, 1}, CellValue::Text(L"50%")).ok());
  struct Case {
    const wchar_t* typed;
    CellValue value;
  } cases[] = {
      {L"=\"a\"+1", CellValue::Error(CellError::Value)},
      {L"=\"3\"+1", CellValue::Number(4)},
      {L"=\" 3 \"*2", CellValue::Number(6)},
      {L"=A1+1", CellValue::Error(CellError::Value)},
      {L"=A1*2", CellValue::Error(CellError::Value)},
      {L"=-A1", CellValue::Error(CellError::Value)},
      {L"=A2+1", CellValue::Number(4)},
      {L"=A2*A3", CellValue::Number(6)},
      {L"=A4*10", CellValue::Number(5)},
      {L"=1-\"-2\"", CellValue::Number(3)},
      {L"=SUM(A1:A3)", CellValue::Number(2)},  // a range's texts are left out, not taken
      {L"=A1&1", CellValue::Text(L"a1")},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    ASSERT_TRUE(s.SetInput({static_cast<std::int32_t>(i + 1), 2}, cases[i].typed).ok());
    EXPECT_EQ(s.Value({static_cast<std::int32_t>(i + 1), 2}), cases[i].value) << ToUtf8(cases[i].typed);
  }
  // The texts follow what the cells hold now.
  ASSERT_TRUE(s.SetValue({1, 1}, CellValue::Number(10)).ok());
  EXPECT_EQ(s.Value({4, 2}), CellValue::Number(11));
  EXPECT_EQ(s.Value({5, 2}), CellValue::Number(20));
  ASSERT_TRUE(s.SetInput({2, 1}, L"'x").ok());
  EXPECT_EQ(s.Value({7, 2}), CellValue::Error(CellError::Value));
  // Where the formula could step around the failing text, ixion (which
  // calculates every argument of IF) cannot say: the formula keeps its last
  // result rather than taking ixion's failure.
  ASSERT_TRUE(s.SetInput({20, 2}, L"=IF(A3>5,A1*2,\"small\")").ok());
  EXPECT_EQ(s.Value({20, 2}), CellValue::Text(L"small"));  // A1 is 10 still
  ASSERT_TRUE(s.SetValue({1, 1}, CellValue::Text(L"b")).ok());
  EXPECT_EQ(s.Value({20, 2}), CellValue::Text(L"small"));
}

}  // namespace
}  // namespace sb::sheet
