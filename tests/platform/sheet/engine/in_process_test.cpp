// The member table through Invoke on the engine's own objects.
#include <gtest/gtest.h>

#include "testsupport/automation.h"
#include "testsupport/member_cases.h"
#include "sheet/engine/application.h"
#include "sheet/engine/ids.h"
#include "sheet/model/column_width.h"

namespace {

// Each test gets a fresh application, so workbooks, names and formats left by one check cannot
// reach the next. The checks receive only the IDispatch pointer and therefore see the engine as an
// automation client does.
class InProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = sb::sheet::engine::CreateApplication();
    ASSERT_NE(app_, nullptr);
  }
  void TearDown() override {
    // The pointer is null when creation failed, since a failed ASSERT in SetUp still leads here,
    // and also when a test has already released the application itself.
    if (app_) app_->Release();
  }
  IDispatch* app_ = nullptr;
};

TEST_F(InProcess, ApplicationAndWorkbooks) { sb::test::CheckApplicationAndWorkbooks(app_); }
TEST_F(InProcess, WorkbookAndWorksheets) { sb::test::CheckWorkbookAndWorksheets(app_); }
TEST_F(InProcess, WorksheetMembers) { sb::test::CheckWorksheetMembers(app_); }
TEST_F(InProcess, RangeValues) { sb::test::CheckRangeValues(app_); }
TEST_F(InProcess, ArrayShapes) { sb::test::CheckArrayShapes(app_); }
TEST_F(InProcess, RangeComments) { sb::test::CheckRangeComments(app_); }
TEST_F(InProcess, RangeFormatting) { sb::test::CheckRangeFormatting(app_); }
TEST_F(InProcess, CallFailures) { sb::test::CheckCallFailures(app_); }
TEST_F(InProcess, SheetNameRules) { sb::test::CheckSheetNameRules(app_); }
TEST_F(InProcess, TypedInputGeneralAndText) { sb::test::CheckTypedInput(app_); }
TEST_F(InProcess, FormulasCalculateAndReadBack) { sb::test::CheckFormulas(app_); }

// The model sees what automation wrote: bold rows, widths, formats.
TEST_F(InProcess, WritesReachTheModel) {
  namespace d = sb::sheet::engine::dispid;
  IDispatchPtr books = sb::test::Object(app_, d::kWorkbooks);
  IDispatchPtr book(sb::test::Method(books, d::kAdd, {sb::test::Missing()}));
  IDispatchPtr sheet = sb::test::Object(book, d::kActiveSheet);
  sb::test::Put(sb::test::Cell(sheet, 2, 1), d::kValue, _variant_t(L"a header long enough to widen A"));
  // The range is the single cell A2; EntireRow widens it to the row, so the bold lands on row 2 as
  // a whole and not on one cell.
  IDispatchPtr row = sb::test::Object(sb::test::Object(sheet, d::kRange, {_variant_t(L"A2"), _variant_t(L"A2")}),
                                    d::kEntireRow);
  sb::test::Put(sb::test::Object(row, d::kFont), d::kBold, _variant_t(true));
  sb::test::Method(sb::test::Object(sheet, d::kColumns), d::kAutoFit);

  sb::sheet::Application* model = sb::sheet::engine::ModelOf(app_);
  ASSERT_NE(model, nullptr);
  // Read before the write below, so that the later true can only come from setting Visible.
  EXPECT_FALSE(model->visible());
  sb::test::Put(app_, d::kVisible, _variant_t(true));
  sb::test::Put(app_, d::kInteractive, _variant_t(false));
  EXPECT_TRUE(model->visible());
  EXPECT_FALSE(model->interactive());
  sb::sheet::Worksheet* s = model->ActiveSheet();
  EXPECT_TRUE(s->RowBold(2));
  // Row 1 and column 2 are the counterparts: they show that the bold stayed in its row and that
  // AutoFit, though called on all columns, left an empty one at the default width.
  EXPECT_FALSE(s->RowBold(1));
  EXPECT_GT(s->ColumnWidth(1), sb::sheet::kDefaultColumnWidth);
  EXPECT_EQ(s->ColumnWidth(2), sb::sheet::kDefaultColumnWidth);
  EXPECT_EQ(sb::sheet::engine::ModelOf(sheet), nullptr);  // only the application has one
}

// Wrappers keep what they stand for alive after the caller let go of the rest.
TEST_F(InProcess, ObjectsOutliveTheirParents) {
  namespace d = sb::sheet::engine::dispid;
  IDispatchPtr books = sb::test::Object(app_, d::kWorkbooks);
  IDispatchPtr book(sb::test::Method(books, d::kAdd, {sb::test::Missing()}));
  // The sheet wrapper is a temporary that goes at the end of this statement. After the next lines
  // the cell is the only object the test still holds.
  IDispatchPtr cell = sb::test::Cell(sb::test::Object(book, d::kActiveSheet), 1, 1);
  books = nullptr;
  book = nullptr;
  app_->Release();
  // Without this, TearDown would release the application a second time.
  app_ = nullptr;
  // Writing and then reading needs a live sheet behind the cell, so a wrapper that merely pointed
  // at its parents would fail here.
  sb::test::Put(cell, d::kValue, _variant_t(L"still here"));
  EXPECT_EQ(sb::test::Text(sb::test::Get(cell, d::kValue)), L"still here");
}

}  // namespace
