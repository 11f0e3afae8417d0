// Formulas: typed in as the spreadsheet takes them, calculated by the
// workbook's formula engine, and calculated again when their inputs change.
#include <gtest/gtest.h>

#include "sheet/model/application.h"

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
  app.SetChangeListener([&](Worksheet& sheet, const RangeRef& r) { reported.push_back(sheet.name() + L"!" + FormatA1(r)); });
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

}  // namespace
}  // namespace sb::sheet
