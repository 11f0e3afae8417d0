#include <gtest/gtest.h>

#include "base/text.h"
#include "sheet/xlsx/xlsx_file.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_home.h"

namespace sb::sheet::xlsx {
namespace {

class HostileFiles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new sb::test::TempDir();
    auto r = sb::test::RunProgram(sb::test::SystemPython(),
                                {(sb::test::SourceDir() / "tests/platform/sheet/xlsx/make_hostile.py").string(), dir_->path().string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static std::filesystem::path File(const char* name) { return dir_->path() / name; }
  static sb::test::TempDir* dir_;
};
sb::test::TempDir* HostileFiles::dir_ = nullptr;

TEST_F(HostileFiles, AreRefusedWithAMessageNamingTheFault) {
  ReadLimits small;  // small enough that the padded parts trip them
  small.max_part_bytes = 4 << 20;
  small.max_package_bytes = 8 << 20;
  small.max_text_bytes = 64 << 20;
  struct Case {
    const char* file;
    const wchar_t* message;  // a piece of the refusal
    ReadLimits limits;
  } cases[] = {
      {"not_a_zip.xlsx", L"not a zip archive", {}},
      {"empty.xlsx", L"not a zip archive", {}},
      {"no_such_file.xlsx", L"does not exist", {}},
      {"no_content_types.xlsx", L"[Content_Types].xml", {}},
      {"no_root_rels.xlsx", L"_rels/.rels", {}},
      {"missing_workbook.xlsx", L"no part xl/workbook.xml", {}},
      {"missing_sheet.xlsx", L"no part xl/worksheets/sheet1.xml", {}},
      {"bad_xml.xlsx", L"bad XML in xl/worksheets/sheet1.xml", {}},
      {"bad_xml_workbook.xlsx", L"bad XML in xl/workbook.xml", {}},
      {"cell_out_of_range.xlsx", L"\"XFE1\" is out of range", {}},
      {"row_out_of_range.xlsx", L"1048577", {}},
      {"dimension_out_of_range.xlsx", L"dimension", {}},
      {"too_many_sheets.xlsx", L"more than 1000 sheets", {}},
      {"big_part.xlsx", L"xl/worksheets/sheet1.xml declares", small},
      {"bomb_over_parts.xlsx", L"inflates beyond the limit", small},
      {"entry_escapes.xlsx", L"outside the package", {}},
      {"entry_absolute.xlsx", L"outside the package", {}},
      {"target_escapes.xlsx", L"leaves the package", {}},
      {"external_entity.xlsx", L"(DTD) is not allowed in xl/worksheets/sheet1.xml", {}},
      {"entity_bomb.xlsx", L"xl/worksheets/sheet1.xml", {}},  // libxml2 may see the loop first
      {"string_index.xlsx", L"shared string that does not exist", {}},
      {"bad_number.xlsx", L"not a number", {}},
      {"style_index.xlsx", L"cell format that does not exist", {}},
      {"duplicate_sheets.xlsx", L"already exists", {}},
      {"no_sheets.xlsx", L"lists no sheets", {}},
      {"string_amplifier.xlsx", L"cell texts exceed the limit", small},  // 2000 copies of 1 MB
      {"unknown_sheet_rel.xlsx", L"(rId42)", {}},
      {"infinite_number.xlsx", L"\"INF\", which is not a number", {}},
      // Formats whose content a save could not keep are refused for what they are.
      {"legacy.xls", L"legacy.xls: the file is an Excel 97-2003 workbook, which this spreadsheet does not read; "
                     L"save it as .xlsx", {}},
      {"encrypted.xlsx", L"encrypted with a password", {}},
      {"strict.xlsx", L"Strict Open XML", {}},
      {"binary.xlsb", L"binary workbook (.xlsb)", {}},
  };
  for (const auto& c : cases) {
    auto book = LoadWorkbook(File(c.file), c.limits);
    ASSERT_FALSE(book.ok()) << c.file;
    EXPECT_NE(book.message().find(c.message), std::wstring::npos) << c.file << ": " << ToUtf8(book.message());
  }
}

TEST_F(HostileFiles, ValidFixturesLoad) {
  auto book = LoadWorkbook(File("valid.xlsx"));
  ASSERT_TRUE(book.ok()) << ToUtf8(book.message());
  EXPECT_EQ((*book)->name(), L"valid.xlsx");
  const Worksheet& v = *(*book)->Sheet(0);
  EXPECT_EQ(v.Value({1, 1}), CellValue::Text(L"hello"));
  EXPECT_EQ(v.Value({1, 2}), CellValue::Text(L"inline "));     // runs joined, phonetic text left out
  ASSERT_NE(v.Formula({1, 3}), nullptr);
  EXPECT_EQ(*v.Formula({1, 3}), "G1*2");
  EXPECT_EQ(v.Value({1, 3}), CellValue::Number(-3000));        // calculated: the file stored no result
  EXPECT_EQ(v.Value({1, 4}), CellValue::Text(L"cached"));      // a formula's stored result stays
  EXPECT_EQ(v.Value({1, 5}), CellValue::Boolean(true));
  EXPECT_EQ(v.Value({1, 6}), CellValue::Error(CellError::Ref));
  EXPECT_EQ(v.Value({1, 7}), CellValue::Number(-1500));
  EXPECT_EQ(v.Value({1, 8}), CellValue::Number(8));             // no reference: the next column
  EXPECT_EQ(v.Value({2, 1}), CellValue::Number(9));             // no row number: the next row

  // Elements of the cells' names elsewhere in the sheet are not taken for them.
  auto controls = LoadWorkbook(File("control_anchor.xlsx"));
  ASSERT_TRUE(controls.ok()) << ToUtf8(controls.message());
  EXPECT_EQ((*controls)->Sheet(0)->Value({1, 1}), CellValue::Number(1));

  // A chart sheet is left out; the worksheet beside it loads.
  auto charts = LoadWorkbook(File("with_chartsheet.xlsx"));
  ASSERT_TRUE(charts.ok()) << ToUtf8(charts.message());
  ASSERT_EQ((*charts)->SheetCount(), 1u);
  EXPECT_EQ((*charts)->ActiveSheet()->name(), L"Data");

  // A declared size as large as the sheet allows costs nothing: nothing is
  // allocated from it, and widths over all columns are kept.
  auto huge = LoadWorkbook(File("huge_dimension.xlsx"));
  ASSERT_TRUE(huge.ok()) << ToUtf8(huge.message());
  const Worksheet& s = *(*huge)->Sheet(0);
  EXPECT_EQ(s.Value({2, 2}), CellValue::Number(5));
  EXPECT_EQ(s.rows().size(), 1u);
  EXPECT_DOUBLE_EQ(s.ColumnWidth(kMaxColumns), 3);
}

// Files a reader easily gets wrong: each is read as the spreadsheet reads it,
// and reads the same again after a save.
TEST_F(HostileFiles, UnusualValuesReadAsWrittenAndSurviveASave) {
  struct Case {
    const char* file;
    const wchar_t* sheet;  // the first sheet's name
    CellRef cell;
    CellValue value;
    bool date1904;
  } cases[] = {
      {"amp_sheet_name.xlsx", L"A & B & C", {1, 1}, CellValue::Text(L"hello"), false},
      {"date1904.xlsx", L"Data", {1, 1}, CellValue::Number(40000), true},
      {"carriage_return.xlsx", L"Data", {1, 1}, CellValue::Text(L"one\r\ntwo"), false},
      {"blank_number.xlsx", L"Data", {1, 1}, CellValue::Number(41), false},
      {"blank_number.xlsx", L"Data", {1, 2}, CellValue::Number(1500), false},
      {"blank_number.xlsx", L"Data", {1, 3}, CellValue::Number(-0.5), false},
  };
  sb::test::TempDir out;
  for (const auto& c : cases) {
    auto book = LoadWorkbook(File(c.file));
    ASSERT_TRUE(book.ok()) << c.file << ": " << ToUtf8(book.message());
    for (int pass = 0; pass < 2; ++pass) {
      SCOPED_TRACE(std::string(c.file) + (pass ? " after a save" : ""));
      EXPECT_EQ((*book)->Sheet(0)->name(), c.sheet);
      EXPECT_EQ((*book)->Sheet(0)->Value(c.cell), c.value);
      EXPECT_EQ((*book)->date1904(), c.date1904);
      auto saved = out.path() / c.file;
      ASSERT_TRUE(SaveWorkbook(**book, saved).ok());
      book = LoadWorkbook(saved);
      ASSERT_TRUE(book.ok()) << ToUtf8(book.message());
    }
  }
}

// The cells of a shared formula after its first are calculated from the
// first's formula moved to them, and keep it when the first cell is written.
TEST_F(HostileFiles, SharedFormulasLiveInEveryCellOfTheirGroup) {
  auto book = LoadWorkbook(File("shared_formulas.xlsx"));
  ASSERT_TRUE(book.ok()) << ToUtf8(book.message());
  Worksheet& s = *(*book)->Sheet(0);
  ASSERT_NE(s.Formula({3, 2}), nullptr);
  EXPECT_EQ(*s.Formula({3, 2}), "A3*2+$A$1");
  ASSERT_TRUE(s.SetValue({3, 1}, CellValue::Number(10)).ok());
  EXPECT_EQ(s.Value({3, 2}), CellValue::Number(21));
  ASSERT_TRUE(s.SetValue({1, 2}, CellValue::Number(100)).ok());  // the group's first cell
  sb::test::TempDir out;
  auto saved = out.path() / "shared.xlsx";
  ASSERT_TRUE(SaveWorkbook(**book, saved).ok());
  auto back = LoadWorkbook(saved);
  ASSERT_TRUE(back.ok()) << ToUtf8(back.message());
  const Worksheet& b = *(*back)->Sheet(0);
  EXPECT_EQ(b.Formula({1, 2}), nullptr);
  for (std::int32_t row : {2, 3}) {
    ASSERT_NE(b.Formula({row, 2}), nullptr) << row;
    EXPECT_EQ(*b.Formula({row, 2}), "A" + std::to_string(row) + "*2+$A$1");
  }
  EXPECT_EQ(b.Value({3, 2}), CellValue::Number(21));
  // No cell names the group whose first cell is gone.
  auto part = sb::test::RunProgram(
      sb::test::SystemPython(),
      {"-c", "import sys, zipfile; print(zipfile.ZipFile(sys.argv[1]).read('xl/worksheets/sheet1.xml').decode())",
       saved.string()});
  EXPECT_NE(part.out.find("<f>A2*2+$A$1</f>"), std::string::npos) << part.out << part.err;
  EXPECT_EQ(part.out.find("si="), std::string::npos) << part.out;
}

TEST_F(HostileFiles, MemoryReaderRefusesTheSameWay) {
  std::string bytes = sb::test::ReadFile(File("cell_out_of_range.xlsx"));
  auto book = LoadWorkbookFromMemory(bytes, L"x.xlsx");
  ASSERT_FALSE(book.ok());
  EXPECT_NE(book.message().find(L"XFE1"), std::wstring::npos);
  auto truncated = LoadWorkbookFromMemory(std::string_view(bytes).substr(0, bytes.size() / 2), L"x.xlsx");
  EXPECT_FALSE(truncated.ok());
}

}  // namespace
}  // namespace sb::sheet::xlsx
