// A workbook written through the member table and saved is what openpyxl
// reads: values, text formats, bold rows, comments, sheet names.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testsupport/automation.h"
#include "sheet/engine/application.h"
#include "sheet/engine/ids.h"
#include "sheet/xlsx/xlsx_file.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_home.h"

namespace {

namespace d = sb::sheet::engine::dispid;
using sb::test::Cell;
using sb::test::Method;
using sb::test::Missing;
using sb::test::Object;
using sb::test::Put;
using ::testing::HasSubstr;

// Spares the calls below the spelled-out conversion; the _variant_t holds its own copy of the
// string.
_variant_t S(const wchar_t* s) { return _variant_t(s); }

// The export's way of writing one row (header mode puts the keys as comments and bolds the row).
void WriteRow(IDispatch* sheet, long row, std::vector<const wchar_t*> texts, bool as_text, const wchar_t* comment,
              bool header) {
  // The comment goes on column 1 only, whichever cells the row has.
  if (comment) Method(Cell(sheet, row, 1), d::kAddComment, {S(comment)});
  long column = 1;
  for (const wchar_t* t : texts) {
    IDispatchPtr cell = Cell(sheet, row, column++);
    // The format must be set before the value. Under "@" the text "007" is kept as typed, while
    // under General it is taken as the number 7, and a later format would not bring the zeros
    // back.
    if (as_text) Put(cell, d::kNumberFormat, S(L"@"));
    Put(cell, d::kValue, S(t));
  }
  if (header) {
    std::wstring a = L"A" + std::to_wstring(row);
    // Both corners are the same cell, for example A1 and A1, and EntireRow extends that to the
    // whole row.
    IDispatchPtr entire = Object(Object(sheet, d::kRange, {S(a.c_str()), S(a.c_str())}), d::kEntireRow);
    Put(Object(entire, d::kFont), d::kBold, _variant_t(true));
  }
}

TEST(XlsxPath, WorkbookWrittenThroughInvokeReadsBackInOpenpyxl) {
  sb::test::TempDir dir;
  // A raw pointer with one reference, released by hand once the file is saved. The inner block
  // makes the wrappers let go before that.
  IDispatch* app = sb::sheet::engine::CreateApplication();
  {
    IDispatchPtr book(Method(Object(app, d::kWorkbooks), d::kAdd, {Missing()}));
    IDispatchPtr sheet = Object(book, d::kActiveSheet);
    Put(sheet, d::kName, S(L"Door"));
    WriteRow(sheet, 1, {L"Block name", L"TAG1", L"X"}, false, nullptr, true);
    // WriteRow comments only the first column, so the comment on C1 is added separately.
    Method(Cell(sheet, 1, 3), d::kAddComment, {S(L"X coordinate")});
    WriteRow(sheet, 2, {L"Door", L"007", L"12.5"}, true, L"1F3", false);
    // The same texts as row 2, but without the text format, so any difference between the two rows
    // when read back comes from the format alone.
    WriteRow(sheet, 3, {L"Door", L"007", L"12.5"}, false, L"1F4", false);
    Method(Object(sheet, d::kColumns), d::kAutoFit);
    // With all four arguments left out, one sheet is added in front of the active sheet and
    // becomes the active one itself, as the checks on order and on "active Window" expect.
    IDispatchPtr added(Method(Object(book, d::kWorksheets), d::kAdd, {Missing(), Missing(), Missing(), Missing()}));
    Put(added, d::kName, S(L"Window"));
    Put(Cell(added, 1, 1), d::kValue, S(L"Fenêtre"));
  }
  sb::sheet::Application* model = sb::sheet::engine::ModelOf(app);
  const auto file = dir.path() / "out.xlsx";
  // Saving needs the model, which belongs to the application, so it has to come before the Release
  // below.
  ASSERT_TRUE(sb::sheet::xlsx::SaveWorkbook(*model->ActiveWorkbook(), file).ok());
  app->Release();

  // The file is read in a separate Python process by another library, so an error that writer and
  // reader might share in our own code cannot hide. What the script prints is compared line by
  // line in part.
  auto read = sb::test::RunProgram(
      sb::test::SystemPython(),
      {(sb::test::SourceDir() / "tests/platform/sheet/engine/read_with_openpyxl.py").string(), file.string()});
  ASSERT_EQ(read.exit_code, 0) << read.err;
  const std::string& out = read.out;
  // Sheet order: Worksheets.Add put Window before the active Door.
  EXPECT_THAT(out, HasSubstr("sheet Window\nsheet Door\n"));
  EXPECT_THAT(out, HasSubstr("active Window"));
  EXPECT_THAT(out, HasSubstr("cell Door!A1 str Block name General bold"));
  EXPECT_THAT(out, HasSubstr("cell Door!C1 str X General bold"));
  EXPECT_THAT(out, HasSubstr("comment Door!C1 X coordinate"));
  // AsText: kept as the text "007" under "@"; without it the number 7.
  EXPECT_THAT(out, HasSubstr("cell Door!B2 str 007 @ plain"));
  EXPECT_THAT(out, HasSubstr("cell Door!C2 str 12.5 @ plain"));
  // B2 and B3 were given the same text: "007" stays a string in row 2 and becomes the integer 7
  // here. In column C, 12.5 likewise turns from a string into a float.
  EXPECT_THAT(out, HasSubstr("cell Door!B3 int 7 General plain"));
  EXPECT_THAT(out, HasSubstr("cell Door!C3 float 12.5 General plain"));
  EXPECT_THAT(out, HasSubstr("comment Door!A2 1F3"));
  EXPECT_THAT(out, HasSubstr("comment Door!A3 1F4"));
  // The accented letter checks that text outside ASCII survives the way through the file and the
  // script's output.
  EXPECT_THAT(out, HasSubstr("cell Window!A1 str Fenêtre General plain"));
}

}  // namespace
