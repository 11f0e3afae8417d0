// Our files read back by ourselves, and the saving rules.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/text.h"
#include "sheet/model/application.h"
#include "sheet/xlsx/xlsx_file.h"
#include "testsupport/temp_home.h"
#include "xlsx_test_support.h"

namespace sb::sheet::xlsx {
namespace {

// Workbooks built in memory are saved, loaded again and compared with the original, first as a
// whole through a text dump and then by single properties. The first test fills a sheet with
// values at the edges of what the format can carry, and its later checks depend on cells set
// earlier. The second saves over an existing file and then provokes failing saves, which must
// leave the last good content in place.
TEST(RoundTrip, KeepsEverythingTheModelHolds) {
  sb::test::TempDir dir;
  Application app;
  Workbook* book = app.AddWorkbook();
  Worksheet* s = book->Sheet(0);
  // XML cannot hold most control characters, so the format writes them as _xHHHH_. A literal
  // "_x0041_" must then be escaped as well, or it would come back as "A". The "ctl" literal is
  // split because "c" is a hex digit and would otherwise extend the \x1F escape.
  const std::wstring texts[] = {
      L"plain", L"  leading and trailing  ", L"tab\there", L"ctl\x01\x1F" L"chars", L"_x0041_ literal",
      L"<&>\"'", L"\u010D\u00E1st \u20AC \U0001F600", L"=A1+1", L"", L"x", L"not XML: \uFFFE\uFFFF",
  };
  int row = 1;
  // SetValue stores the text as it is, so "=A1+1" must come back as text and not as a formula.
  for (const auto& t : texts) ASSERT_TRUE(s->SetValue({row++, 1}, CellValue::Text(t)).ok());
  const double numbers[] = {0, -0.5, 1.0 / 3, 1e20, 1e-300, 123456789012345.0, -7};
  row = 1;
  for (double n : numbers) ASSERT_TRUE(s->SetValue({row++, 2}, CellValue::Number(n)).ok());
  ASSERT_TRUE(s->SetValue({1, 3}, CellValue::Boolean(false)).ok());
  ASSERT_TRUE(s->SetValue({2, 3}, CellValue::Error(CellError::Div0)).ok());
  ASSERT_TRUE(s->SetValue({3, 3}, CellValue::Error(CellError::Name)).ok());
  ASSERT_TRUE(s->SetNumberFormat(RangeRef::Cell({1, 2}), L"#,##0.00 \"m\"").ok());
  ASSERT_TRUE(s->SetNumberFormat(RangeRef::Cell({5, 5}), L"@").ok());  // a format on an empty cell
  ASSERT_TRUE(s->SetBold(RangeRef::Cell({2, 2}), true).ok());
  ASSERT_TRUE(s->SetBold({{20, 1}, {20, kMaxColumns}}, true).ok());  // a bold row without cells
  ASSERT_TRUE(s->SetValue({kMaxRows, kMaxColumns}, CellValue::Text(L"far corner")).ok());
  ASSERT_TRUE(s->AddComment({kMaxRows, kMaxColumns}, L"corner note", L"me").ok());
  ASSERT_TRUE(s->AddComment({4, 4}, L"ctl\x02 and\nlines", L"").ok());
  for (int c = 3; c <= 6; ++c) ASSERT_TRUE(s->SetColumnWidth(c, 17.25).ok());
  ASSERT_TRUE(s->SetColumnWidth(kMaxColumns, 0).ok());
  ASSERT_TRUE(book->Sheet(2)->Rename(L"it's").ok());
  ASSERT_TRUE(s->SetInput({1, 4}, L"=B2*2+LEN(A1)").ok());  // a formula, with its result
  Worksheet* added = book->AddSheet();
  ASSERT_TRUE(added->SetInput({1, 1}, L"1e3").ok());
  // The new sheet went in front of the active Sheet1, so the sheet renamed at index 2 is now at
  // index 3.
  book->Sheet(3)->Activate();

  auto file = dir.path() / "all.xlsx";
  ASSERT_TRUE(SaveWorkbook(*book, file).ok());
  auto back = LoadWorkbook(file);
  ASSERT_TRUE(back.ok()) << ToUtf8(back.message());
  EXPECT_EQ(sb::test::DumpWorkbook(**back), sb::test::DumpWorkbook(*book));
  const Worksheet& r = *(*back)->FindSheet(L"Sheet1");
  EXPECT_EQ(r.NumberFormat({5, 5}), L"@");
  EXPECT_TRUE(r.Bold({2, 2}));
  EXPECT_TRUE(r.RowBold(20));
  EXPECT_EQ(r.Text({1, 2}), L"0");  // a custom format is kept, and drawn as General
  ASSERT_NE(r.Formula({1, 4}), nullptr);
  EXPECT_EQ(*r.Formula({1, 4}), "B2*2+LEN(A1)");
  // B2 holds -0.5 and A1 holds "plain" with 5 characters, so the result is -1 + 5 = 4.
  EXPECT_EQ(r.Value({1, 4}), CellValue::Number(-0.5 * 2 + 5));
  // The name Sheet3 was free again, as the sheet that had it was renamed before this one was
  // added.
  EXPECT_EQ((*back)->Sheet(0)->name(), L"Sheet3");  // added before the then active Sheet1
  EXPECT_EQ((*back)->ActiveSheet()->name(), L"it's");
  EXPECT_EQ((*back)->path(), std::filesystem::absolute(file));
}

TEST(RoundTrip, SavingReplacesTheFileAtomically) {
  sb::test::TempDir dir;
  Application app;
  Workbook* book = app.AddWorkbook();
  auto file = dir.path() / "book.xlsx";
  // The old content is not a workbook, so a successful load below proves that it was replaced
  // entirely.
  sb::test::WriteFile(file, "old content");
  ASSERT_TRUE(book->Sheet(0)->SetInput({1, 1}, L"new").ok());
  ASSERT_TRUE(SaveWorkbook(*book, file).ok());
  auto back = LoadWorkbook(file);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ((*back)->Sheet(0)->Value({1, 1}), CellValue::Text(L"new"));
  // Nothing but the target is left in the folder.
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    ++entries;
    EXPECT_EQ(e.path().filename(), "book.xlsx");
  }
  // A temporary file left behind by the save would raise this count.
  EXPECT_EQ(entries, 1);

  // A folder that cannot be written to refuses the save and keeps the file.
  auto missing = SaveWorkbook(*book, dir.path() / "no" / "such" / "folder.xlsx");
  EXPECT_FALSE(missing.ok());
  EXPECT_FALSE(missing.message().empty());
  if (::geteuid() != 0) {  // root writes anywhere
    ::chmod(dir.path().c_str(), 0500);
    // The folder is now read-only while the file itself is not. Writing straight into the file
    // could succeed, so the expected refusal shows that the save needs to create a new file in the
    // folder.
    ASSERT_TRUE(book->Sheet(0)->SetInput({1, 1}, L"newer").ok());
    EXPECT_FALSE(SaveWorkbook(*book, file).ok());
    ::chmod(dir.path().c_str(), 0700);
    // Write permission is already restored, which the removal of the temporary folder also needs.
    // The file must still hold "new", not "newer".
    auto kept = LoadWorkbook(file);
    ASSERT_TRUE(kept.ok());
    EXPECT_EQ((*kept)->Sheet(0)->Value({1, 1}), CellValue::Text(L"new"));
  }
}

}  // namespace
}  // namespace sb::sheet::xlsx
