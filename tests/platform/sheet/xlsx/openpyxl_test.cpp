// Our files as openpyxl reads them, and openpyxl's files as we read them.
#include <gtest/gtest.h>

#include "base/text.h"
#include "sheet/model/application.h"
#include "sheet/xlsx/xlsx_file.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_home.h"
#include "xlsx_test_support.h"

namespace sb::sheet::xlsx {
namespace {

// A workbook as the export writes one: a bold header row with key comments,
// value rows with a handle comment, a text-format cell, typed input, a second
// sheet that is the active one.
Workbook* BuildExportLikeWorkbook(Application& app) {
  Workbook* book = app.AddWorkbook();
  Worksheet* doors = book->Sheet(0);
  // The checks in this helper are EXPECT, as a function that returns a value cannot use ASSERT.
  EXPECT_TRUE(doors->Rename(L"Doors").ok());
  const wchar_t* header[] = {L"Block name", L"TAG1", L"X"};
  for (int c = 0; c < 3; ++c) EXPECT_TRUE(doors->SetInput({1, c + 1}, header[c]).ok());
  // The range spans the full width of the sheet, so bold belongs to the row and not just to the
  // three header cells.
  EXPECT_TRUE(doors->SetBold({{1, 1}, {1, kMaxColumns}}, true).ok());
  EXPECT_TRUE(doors->AddComment({1, 3}, L"Position X").ok());
  EXPECT_TRUE(doors->AddComment({2, 1}, L"1F3", L"Sheetbond").ok());
  EXPECT_TRUE(doors->SetInput({2, 1}, L"DOOR").ok());
  // The text format has to be set before the input. B2 then keeps "007" as text, while D2 gets the
  // same input without that format.
  EXPECT_TRUE(doors->SetNumberFormat(RangeRef::Cell({2, 2}), L"@").ok());
  EXPECT_TRUE(doors->SetInput({2, 2}, L"007").ok());
  EXPECT_TRUE(doors->SetInput({2, 3}, L"12.5").ok());
  EXPECT_TRUE(doors->SetInput({2, 4}, L"007").ok());
  EXPECT_TRUE(doors->SetInput({2, 5}, L"TRUE").ok());
  EXPECT_TRUE(doors->SetInput({2, 6}, L"#N/A").ok());
  EXPECT_TRUE(doors->SetInput({2, 7}, L"50%").ok());
  EXPECT_TRUE(doors->SetInput({3, 1}, L"  two\nlines ").ok());
  EXPECT_TRUE(doors->AutoFitColumns(1, kMaxColumns).ok());
  // This comes after the fit, whose range includes column 10, so that the explicit width is the
  // one that remains.
  EXPECT_TRUE(doors->SetColumnWidth(10, 25).ok());
  Worksheet* windows = book->Sheet(1);
  EXPECT_TRUE(windows->Rename(L"Okna \u010D\u00E1st").ok());
  EXPECT_TRUE(windows->SetInput({3, 2}, L"W1").ok());
  EXPECT_TRUE(windows->SetInput({4, 2}, L"-3").ok());
  // I9 has a comment but no value, so the comment must be written without relying on a cell.
  EXPECT_TRUE(windows->AddComment({9, 9}, L"on an empty cell").ok());
  // With the second sheet active, a file that simply opened on its first sheet would show up in
  // the dump.
  windows->Activate();
  return book;
}

TEST(Openpyxl, ReadsWhatWeWrite) {
  sb::test::TempDir dir;
  Application app;
  Workbook* book = BuildExportLikeWorkbook(app);
  auto file = dir.path() / "export.xlsx";
  ASSERT_TRUE(SaveWorkbook(*book, file).ok());
  // Both sides produce the same text form, so one comparison covers everything the dump lists.
  EXPECT_EQ(sb::test::OpenpyxlDump(file), sb::test::DumpWorkbook(*book));
}

TEST(Openpyxl, WrittenFilesCarryTheCommentDrawing) {
  sb::test::TempDir dir;
  Application app;
  auto file = dir.path() / "export.xlsx";
  ASSERT_TRUE(SaveWorkbook(*BuildExportLikeWorkbook(app), file).ok());
  // Python's own zipfile module reads the package here. Only the end of the sheet is printed,
  // which is where the legacy drawing reference belongs.
  auto listing = sb::test::RunProgram(
      sb::test::SystemPython(),
      {"-c",
       "import sys, zipfile\n"
       "z = zipfile.ZipFile(sys.argv[1])\n"
       "print('\\n'.join(z.namelist()))\n"
       "print(z.read('[Content_Types].xml').decode())\n"
       "print(z.read('xl/worksheets/sheet1.xml').decode()[-200:])\n"
       "print(z.read('xl/drawings/vmlDrawing1.vml').decode().count('ObjectType=\"Note\"'))\n",
       file.string()});
  ASSERT_EQ(listing.exit_code, 0) << listing.err;
  // The "2" on its own line is the number of note shapes in the first drawing, for the comments at
  // C1 and A2 of Doors. The second comments part belongs to the other sheet with its note at I9.
  for (const char* needed :
       {"xl/comments1.xml", "xl/drawings/vmlDrawing1.vml", "xl/worksheets/_rels/sheet1.xml.rels", "xl/comments2.xml",
        "Extension=\"vml\"", "spreadsheetml.comments+xml", "<legacyDrawing r:id=\"rId2\"/>", "\n2\n"})
    EXPECT_NE(listing.out.find(needed), std::string::npos) << needed << "\n" << listing.out;
}

TEST(Openpyxl, ItsWorkbooksOpenWithTheSameContent) {
  sb::test::TempDir dir;
  auto file = dir.path() / "reference.xlsx";
  sb::test::OpenpyxlMake(file);
  auto book = LoadWorkbook(file);
  ASSERT_TRUE(book.ok()) << ToUtf8(book.message());
  EXPECT_EQ((*book)->name(), L"reference.xlsx");
  // The same comparison as for our own files, in the other direction: openpyxl wrote the file and
  // its dump is the expected value.
  EXPECT_EQ(sb::test::DumpWorkbook(**book), sb::test::OpenpyxlDump(file));
  // The displayed texts follow from the kept formats.
  const Worksheet& doors = *(*book)->FindSheet(L"Doors");
  EXPECT_EQ(doors.Text({2, 2}), L"007");
  // The stored value is 0.25, and the percent format with two decimals turns it into this text.
  EXPECT_EQ(doors.Text({2, 7}), L"25.00%");
  EXPECT_EQ(doors.Text({2, 4}), L"TRUE");
  EXPECT_EQ(doors.FindComment({1, 3})->author, L"Bob");
  // Opened into an application, it keeps its file name as its name.
  Application app;
  ASSERT_TRUE(app.AdoptWorkbook(*book).ok());
  EXPECT_EQ(app.ActiveWorkbook()->name(), L"reference.xlsx");
  // The active sheet recorded in the file is still the active one after the workbook is adopted.
  EXPECT_EQ(app.ActiveSheet()->name(), L"Windows \u00E4");
}

}  // namespace
}  // namespace sb::sheet::xlsx
