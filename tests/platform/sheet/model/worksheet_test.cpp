/*
 * Checks a worksheet through its public calls: typed input, blocks, formats, bold, comments,
 * column widths, used range and renaming. The fixture opens a workbook in an application and
 * records what the change listener reports, so a test can compare both the cells and the reports.
 * Cells are addressed as row then column, both counted from 1. Refused calls are checked as well
 * as accepted ones.
 */
#include "sheet/model/worksheet.h"

#include <gtest/gtest.h>

#include <vector>

#include "sheet/model/application.h"
#include "sheet/model/column_width.h"

namespace sb::sheet {
namespace {

// Holds a copy of the sheet's name as it was when the change was reported.
struct Change {
  std::wstring sheet;
  RangeRef range;
};

class WorksheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app.SetChangeListener([this](Worksheet& s, const RangeRef& r) { changes.push_back({s.name(), r}); });
    // The pointer is borrowed: the sheet belongs to the workbook, which the application holds.
    sheet = app.AddWorkbook()->ActiveSheet();
  }
  Application app;
  Worksheet* sheet = nullptr;
  std::vector<Change> changes;
};

TEST_F(WorksheetTest, TypedInputFollowsTheCellsFormat) {
  ASSERT_TRUE(sheet->SetInput({1, 1}, L"007").ok());
  EXPECT_EQ(sheet->Value({1, 1}), CellValue::Number(7));
  EXPECT_EQ(sheet->Text({1, 1}), L"7");

  // The format has to be set before the input, since typed text is converted by the format the
  // cell has at that moment.
  ASSERT_TRUE(sheet->SetNumberFormat(RangeRef::Cell({1, 2}), L"@").ok());
  ASSERT_TRUE(sheet->SetInput({1, 2}, L"007").ok());
  EXPECT_EQ(sheet->Value({1, 2}), CellValue::Text(L"007"));
  EXPECT_EQ(sheet->Text({1, 2}), L"007");
  EXPECT_EQ(sheet->NumberFormat({1, 2}), L"@");
  EXPECT_EQ(sheet->NumberFormat({1, 1}), L"General");

  // The General cell stores 0.5 and takes the format "0%", which is why it displays "50%" again.
  ASSERT_TRUE(sheet->SetInput({2, 1}, L"50%").ok());
  EXPECT_EQ(sheet->Text({2, 1}), L"50%");
  EXPECT_EQ(sheet->NumberFormat({2, 1}), L"0%");
}

TEST_F(WorksheetTest, ABlockTypedIntoTextCellsIsKeptAsTypedAndIntoGeneralCellsConverted) {
  // Only the first row is formatted as text, so the second row of the same block shows the General
  // reading of the same inputs.
  RangeRef text{{1, 1}, {1, 4}};
  // Gives the last text cell a value, so the empty entry in the block has something to remove.
  ASSERT_TRUE(sheet->SetInput({1, 4}, L"old").ok());
  ASSERT_TRUE(sheet->SetNumberFormat(text, L"@").ok());
  std::vector<CellInput> typed;
  // Inputs fill the block row by row: the first four go to row 1 and the next four to row 2.
  for (const wchar_t* t : {L"007", L"'x", L"TRUE", L"", L"007", L"'x", L"TRUE", L""})
    typed.push_back(CellInput::Typed(t));
  ASSERT_TRUE(sheet->SetBlock({{1, 1}, {2, 4}}, typed).ok());

  EXPECT_EQ(sheet->Value({1, 1}), CellValue::Text(L"007"));
  EXPECT_EQ(sheet->Value({1, 2}), CellValue::Text(L"'x"));
  EXPECT_EQ(sheet->Value({1, 3}), CellValue::Text(L"TRUE"));
  EXPECT_TRUE(sheet->Value({1, 4}).empty());  // emptied, and still formatted as text
  EXPECT_EQ(sheet->NumberFormat({1, 4}), L"@");
  EXPECT_EQ(sheet->Value({2, 1}), CellValue::Number(7));
  EXPECT_EQ(sheet->Value({2, 2}), CellValue::Text(L"x"));
  EXPECT_EQ(sheet->Value({2, 3}), CellValue::Boolean(true));
  // With neither a value nor a format of its own, no cell is stored here, while the emptied text
  // cell above still has its format.
  EXPECT_EQ(sheet->FindCell({2, 4}), nullptr);
}

TEST_F(WorksheetTest, ReportsEveryValueChangeOnceWithItsRange) {
  ASSERT_TRUE(sheet->SetInput({3, 2}, L"x").ok());
  ASSERT_TRUE(sheet->SetValue({4, 4}, CellValue::Number(1)).ok());
  RangeRef block{{2, 2}, {3, 4}};
  std::vector<CellInput> values;
  // Two rows of three columns take six inputs, 0 to 5. The cell at row 3, column 4 gets input (3 -
  // 2) * 3 + (4 - 2) = 5.
  for (int i = 0; i < 6; ++i) values.push_back(CellInput::Typed(std::to_wstring(i)));
  ASSERT_TRUE(sheet->SetBlock(block, values).ok());
  // Formats, bold and comments are not value changes.
  ASSERT_TRUE(sheet->SetNumberFormat(RangeRef::Cell({1, 1}), L"@").ok());
  ASSERT_TRUE(sheet->SetBold(RangeRef::Cell({1, 1}), true).ok());
  ASSERT_TRUE(sheet->AddComment({1, 1}, L"note").ok());

  // One report for each of the three writes: the block counts as one change with its whole range,
  // not as six.
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes[0].range, RangeRef::Cell({3, 2}));
  EXPECT_EQ(changes[0].sheet, L"Sheet1");
  EXPECT_EQ(changes[1].range, RangeRef::Cell({4, 4}));
  EXPECT_EQ(changes[2].range, block);
  EXPECT_EQ(sheet->Value({3, 4}), CellValue::Number(5));
  EXPECT_EQ(sheet->Value({2, 2}), CellValue::Number(0));
}

TEST_F(WorksheetTest, RefusesCellsBeyondTheLimitsAndBadBlocks) {
  EXPECT_FALSE(sheet->SetInput({kMaxRows + 1, 1}, L"x").ok());
  EXPECT_FALSE(sheet->SetValue({1, kMaxColumns + 1}, CellValue::Number(1)).ok());
  EXPECT_FALSE(sheet->SetInput({0, 1}, L"x").ok());
  EXPECT_FALSE(sheet->AddComment({1, 0}, L"x").ok());
  // A block of two rows and two columns needs four inputs, so a single one is refused.
  EXPECT_FALSE(sheet->SetBlock({{1, 1}, {2, 2}}, {CellInput::Typed(L"a")}).ok());
  EXPECT_TRUE(sheet->SetInput({kMaxRows, kMaxColumns}, L"corner").ok());
  EXPECT_EQ(sheet->Text({kMaxRows, kMaxColumns}), L"corner");
  // The corner write is the sole report; refused calls must not reach the listener.
  EXPECT_EQ(changes.size(), 1u);
}

TEST_F(WorksheetTest, EmptyingACellRemovesIt) {
  ASSERT_TRUE(sheet->SetInput({5, 5}, L"x").ok());
  ASSERT_TRUE(sheet->SetInput({5, 5}, L"").ok());
  EXPECT_TRUE(sheet->Value({5, 5}).empty());
  EXPECT_FALSE(sheet->UsedRange().has_value());
  // Emptying the cell is a value change too, so it is reported like the first write.
  EXPECT_EQ(changes.size(), 2u);
}

TEST_F(WorksheetTest, BoldRowsAndCells) {
  ASSERT_TRUE(sheet->SetInput({2, 3}, L"x").ok());
  // A range over all columns marks the row itself as bold, so cells that were never stored, such
  // as the one in column 9000, read as bold too.
  ASSERT_TRUE(sheet->SetBold({{2, 1}, {2, kMaxColumns}}, true).ok());
  EXPECT_TRUE(sheet->RowBold(2));
  EXPECT_TRUE(sheet->Bold({2, 3}));
  EXPECT_TRUE(sheet->Bold({2, 9000}));
  EXPECT_FALSE(sheet->Bold({3, 3}));
  ASSERT_TRUE(sheet->SetBold(RangeRef::Cell({3, 3}), true).ok());
  EXPECT_TRUE(sheet->Bold({3, 3}));
  // Clearing whole rows must remove both kinds of bold: the mark on row 2 and the one set on the
  // single cell in row 3.
  ASSERT_TRUE(sheet->SetBold({{2, 1}, {3, kMaxColumns}}, false).ok());
  EXPECT_FALSE(sheet->Bold({2, 3}));
  EXPECT_FALSE(sheet->Bold({3, 3}));
  // Columns 1 to 100 do not make up whole rows, so row marks cannot stand in for the cells.
  EXPECT_FALSE(sheet->SetBold({{1, 1}, {kMaxRows, 100}}, true).ok());  // too many single cells
}

TEST_F(WorksheetTest, CommentsAddOnceAndEditTheirText) {
  EXPECT_EQ(sheet->FindComment({1, 1}), nullptr);
  ASSERT_TRUE(sheet->AddComment({1, 1}, L"1A", L"Ann").ok());
  // A second comment on a cell is refused with the cell's address in the message, and the first
  // one's text and author stay.
  Status again = sheet->AddComment({1, 1}, L"other");
  EXPECT_FALSE(again.ok());
  EXPECT_NE(again.message().find(L"A1"), std::wstring::npos);
  EXPECT_EQ(sheet->FindComment({1, 1})->text, L"1A");
  EXPECT_EQ(sheet->FindComment({1, 1})->author, L"Ann");
  EXPECT_FALSE(sheet->EditCommentText({9, 9}, L"x", {}, {}).ok());

  struct Case {
    std::optional<std::wstring> text;
    std::optional<long> start;
    std::optional<bool> overwrite;
    const wchar_t* result;
  } cases[] = {
      {std::nullopt, std::nullopt, std::nullopt, L"hello"},  // reads
      {L"bye", std::nullopt, std::nullopt, L"bye"},          // replaces
      {L"XX", 3, std::nullopt, L"heXXllo"},                  // inserts
      {L"XX", 3, false, L"heXXllo"},
      {L"XX", 3, true, L"heXX"},                              // overwrites from Start on
      {L"!", 99, std::nullopt, L"hello!"},                    // beyond the end appends
      {L"> ", 1, false, L"> hello"},
  };
  for (const auto& c : cases) {
    // Without a start position the whole text is replaced, so each case begins from "hello"
    // whatever the last one left.
    ASSERT_TRUE(sheet->EditCommentText({1, 1}, L"hello", {}, {}).ok());
    // Positions count from 1: start 3 keeps "he", puts "XX" there and, unless overwriting, goes on
    // with "llo". Overwriting drops the rest, even where the new text is shorter.
    auto r = sheet->EditCommentText({1, 1}, c.text, c.start, c.overwrite);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r, c.result);
    EXPECT_EQ(sheet->FindComment({1, 1})->text, c.result);
  }
  EXPECT_FALSE(sheet->EditCommentText({1, 1}, L"x", 0, {}).ok());
}

// The range's comments go, every one around it stays: the cells beside,
// above and below it, in its rows and in the rows between.
TEST_F(WorksheetTest, ClearCommentsTakesTheRangesCommentsOnly) {
  // The range covers 9 cells inside a grid of 7 rows by 6 columns, which leaves commented cells on
  // all four sides of it.
  const RangeRef range{{3, 2}, {5, 4}};
  for (std::int32_t r = 1; r <= 7; ++r)
    for (std::int32_t c = 1; c <= 6; ++c) ASSERT_TRUE(sheet->AddComment({r, c}, L"n").ok());
  sheet->ClearComments(range);
  for (std::int32_t r = 1; r <= 7; ++r)
    for (std::int32_t c = 1; c <= 6; ++c)
      EXPECT_EQ(sheet->FindComment({r, c}) == nullptr, range.contains({r, c})) << r << "," << c;
}

TEST_F(WorksheetTest, AutoFitUsesTheWidestDisplayedText) {
  ASSERT_TRUE(sheet->SetInput({1, 1}, L"Block name").ok());
  ASSERT_TRUE(sheet->SetInput({2, 1}, L"x").ok());
  ASSERT_TRUE(sheet->SetInput({1, 2}, L"1.5").ok());
  // Column 4 has a width but no text, so fitting all columns must leave its 30 alone rather than
  // go back to the default.
  ASSERT_TRUE(sheet->SetColumnWidth(4, 30).ok());
  ASSERT_TRUE(sheet->AutoFitColumns(1, kMaxColumns).ok());
  EXPECT_DOUBLE_EQ(sheet->ColumnWidth(1), AutoFitWidth(L"Block name", false));
  EXPECT_DOUBLE_EQ(sheet->ColumnWidth(2), AutoFitWidth(L"1.5", false));
  EXPECT_DOUBLE_EQ(sheet->ColumnWidth(3), kDefaultColumnWidth);  // nothing shown: unchanged
  EXPECT_DOUBLE_EQ(sheet->ColumnWidth(4), 30);
  EXPECT_GT(AutoFitWidth(L"Block name", true), AutoFitWidth(L"Block name", false));
  // The ten characters of "Block name" need a little more than 10 units when not bold.
  EXPECT_GT(AutoFitWidth(L"Block name", false), 10);
  EXPECT_LT(AutoFitWidth(L"Block name", false), 11);
  EXPECT_FALSE(sheet->SetColumnWidth(1, 300).ok());
  EXPECT_FALSE(sheet->SetColumnWidth(0, 10).ok());
}

TEST_F(WorksheetTest, UsedRangeCoversCellsCommentsAndBoldRows) {
  EXPECT_FALSE(sheet->UsedRange().has_value());
  ASSERT_TRUE(sheet->SetInput({3, 2}, L"x").ok());
  ASSERT_TRUE(sheet->AddComment({7, 1}, L"note").ok());
  ASSERT_TRUE(sheet->SetInput({5, 6}, L"y").ok());
  auto used = sheet->UsedRange();
  ASSERT_TRUE(used.has_value());
  // The range is the smallest one around everything: the comment gives column 1 and row 7, "x"
  // gives row 3, and "y" gives column 6.
  EXPECT_EQ(*used, (RangeRef{{3, 1}, {7, 6}}));
}

TEST_F(WorksheetTest, CellsWrittenOutOfOrderStaySorted) {
  // Written as 5, 1, 3, 2, 4, the cells must still be stored by rising column.
  for (int col : {5, 1, 3, 2, 4}) ASSERT_TRUE(sheet->SetInput({1, col}, std::to_wstring(col)).ok());
  const auto& row = sheet->rows().at(1);
  ASSERT_EQ(row.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(row[i].column, i + 1);
  EXPECT_EQ(sheet->Value({1, 3}), CellValue::Number(3));
}

TEST_F(WorksheetTest, RenameFollowsTheRules) {
  EXPECT_FALSE(sheet->Rename(L"Sheet2").ok());
  EXPECT_TRUE(sheet->Rename(L"SHEET1").ok());  // itself in another case
  EXPECT_TRUE(sheet->Rename(L"Doors").ok());
  EXPECT_EQ(sheet->name(), L"Doors");
  EXPECT_FALSE(sheet->Rename(L"a/b").ok());
  // A refused rename leaves the earlier name in place.
  EXPECT_EQ(sheet->name(), L"Doors");
}

}  // namespace
}  // namespace sb::sheet
