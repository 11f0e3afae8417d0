// The export and the import through LibreOffice Calc, as a person runs them:
// sbcad -b with the module, the workbook in Calc, saved by Calc's own filter
// and read back with openpyxl, the drawing read back with ezdxf.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "base/text.h"
#include "testsupport/automation.h"
#include "calc_session.h"
#include "com/apartment.h"
#include "testsupport/host_script.h"
#include "testsupport/run_program.h"
#include "testsupport/settings_hive.h"

namespace fs = std::filesystem;

namespace {

const bool installed = [] {
  sb::test::UseSharedCalc(false);
  return true;
}();

const fs::path kSample = sb::test::SourceDir() / "samples" / "site-plan.dxf";

sb::test::ProgramResult Ok(const fs::path& program, const std::vector<std::string>& args) {
  auto r = sb::test::RunProgram(program, args, {}, std::chrono::seconds(60));
  EXPECT_EQ(r.exit_code, 0) << program.filename().string() << " " << args[0] << ": " << r.err;
  return r;
}

std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

// Every block of the sample exported by `program`'s server into a new
// workbook, saved as `file`.
void ExportSample(const fs::path& program, const std::vector<std::string>& serve, const fs::path& folder,
                  const fs::path& file) {
  std::vector<std::string> reg = {"register"};
  reg.insert(reg.end(), serve.begin(), serve.end());
  Ok(program, reg);
  sb::test::ServerProcess server(program, serve);
  ASSERT_TRUE(server.started());
  auto run = sb::test::RunHostScript(folder, "sbond\nExport2\n\n", {kSample.string()});
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  const std::string book = Trimmed(Ok(program, {"books"}).out);
  ASSERT_EQ(book, "Book1");
  Ok(program, {"save", book, file.string()});
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> ReadWorkbook(const fs::path& file) {
  auto r = sb::test::RunProgram(
      sb::test::SystemPython(),
      {(sb::test::SourceDir() / "tests/module/export" / "read_workbook.py").string(), file.string()});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return Lines(r.out);
}

// One application's export is the other's, cell by cell: values, their
// types and number formats, comments, bold cells and rows, sheet order.
TEST(CalcWorkbooks, TheSampleExportedIntoCalcEqualsSbsheetsExportCellByCell) {
  sb::Status available = sb::test::CalcAvailable();
  ASSERT_TRUE(available) << sb::ToUtf8(available.message());
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  struct Leave {
    ~Leave() { CoUninitialize(); }
  } leave;
  sb::test::TempDir dir;
  const fs::path by_sbsheet = dir.path() / "sbsheet.xlsx", by_calc = dir.path() / "calc.xlsx";
  ExportSample(sb::test::BuildBin() / "sbsheet", {}, dir.path(), by_sbsheet);
  ExportSample(sb::test::Sbcalc(), {"--headless"}, dir.path(), by_calc);
  const auto expected = ReadWorkbook(by_sbsheet);
  ASSERT_GT(expected.size(), 60u);  // three sheets of blocks, their headers and comments
  EXPECT_EQ(ReadWorkbook(by_calc), expected);
}

using CalcImport = sb::test::CalcSession;

// A workbook a person edits in Calc: cells typed there (a text, and a
// coordinate with "Ignore properties" off) reach the drawing by Import,
// and the drawing saved shows them to ezdxf.
TEST_F(CalcImport, EditsMadeInCalcReachTheDrawing) {
  sb::test::TempDir dir;
  // The import group is read only when the Export key is there too.
  sb::test::WriteSettingsHive(sb::test::SharedHome(), {{"Export", {}}, {"Import", {{"IgnoreProps", 0}}}});
  auto exported = sb::test::RunHostScript(dir.path(), "sbond\nExport2\nDOOR\n", {kSample.string()});
  ASSERT_EQ(exported.exit_code, 0) << exported.out << exported.err;
  // The workbook as Calc writes it, opened again: a file nobody here wrote.
  const fs::path file = dir.path() / "doors.xlsx";
  Ok(sb::test::Sbcalc(), {"save", "Book1", file.string()});
  Ok(sb::test::Sbcalc(), {"close", "Book1"});
  EXPECT_EQ(Trimmed(Ok(sb::test::Sbcalc(), {"open", file.string()}).out), "doors.xlsx");
  Ok(sb::test::Sbcalc(), {"activate", "doors.xlsx", "DOOR"});
  Ok(sb::test::Sbcalc(), {"set", "doors.xlsx", "DOOR", "B3", "D02 (Türen)"});
  Ok(sb::test::Sbcalc(), {"set", "doors.xlsx", "DOOR", "D3", "9.5"});

  const fs::path saved = dir.path() / "imported.dxf";
  auto imported = sb::test::RunHostScript(dir.path(), "sbond\nImport\nSAVE\n" + saved.string() + "\nLIST\n4F\n\n",
                                        {kSample.string()});
  ASSERT_EQ(imported.exit_code, 0) << imported.out << imported.err;
  EXPECT_THAT(imported.out, ::testing::HasSubstr("Value: \"D02 (Türen)\""));
  auto read = sb::test::RunProgram(
      sb::test::SystemPython(),
      {(sb::test::SourceDir() / "tests/module/import" / "read_drawing.py").string(), saved.string()});
  ASSERT_EQ(read.exit_code, 0) << read.err;
  const auto lines = Lines(read.out);
  EXPECT_THAT(lines, ::testing::Contains(::testing::StartsWith("ref 4F 9.500000 0.000000 0.000000")));
  EXPECT_THAT(lines, ::testing::Contains(::testing::StartsWith("att 4F NUMBER [D02 (Türen)]")));
  // The other door is as it was.
  EXPECT_THAT(lines, ::testing::Contains(::testing::StartsWith("att 4A NUMBER [D01]")));
}

}  // namespace
