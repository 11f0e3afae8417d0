// The README's main job as a person runs it: scripts/round-trip exports a
// drawing, edits a cell with sbsheet, imports and saves the drawing. Its
// outputs are read back with ezdxf and openpyxl, not with our own readers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/run_program.h"
#include "testsupport/temp_home.h"

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using sb::test::RunProgram;

namespace {

fs::path Here() { return sb::test::SourceDir() / "tests/end_to_end/main_job"; }

// The edit the script reports it made.
struct Edit {
  std::string book, sheet, cell, column, handle, old_text, new_text;
};

Edit EditReported(const std::string& out) {
  Edit e;
  std::smatch m;
  static const std::regex where(
      R"re(== 2\. Edit: workbook "([^"]*)", sheet "([^"]*)", cell (\w+) \((.*) of the reference with handle (\w+)\)\n   "(.*)" -> "(.*)"\n)re");
  if (std::regex_search(out, m, where)) e = {m[1], m[2], m[3], m[4], m[5], m[6], m[7]};
  return e;
}

// What check_round_trip.py finds, one line a fact.
struct Findings {
  std::vector<std::string> changed, other, sheets;
  std::string audit, refs, cell;
};

class MainJob : public ::testing::Test {
 protected:
  // Runs the main job; the drawing's outputs go to the test's own folder.
  sb::test::ProgramResult Run(const std::vector<std::string>& args) {
    auto r = RunProgram(sb::test::SourceDir() / "scripts" / "round-trip", args, {}, std::chrono::seconds(240));
    EXPECT_FALSE(r.timed_out);
    return r;
  }

  Findings Check(const fs::path& original, const fs::path& saved, const fs::path& workbook, const Edit& e) {
    auto r = RunProgram(sb::test::SystemPython(), {(Here() / "check_round_trip.py").string(), original.string(),
                                                 saved.string(), workbook.string(), e.sheet, e.cell});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    Findings f;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
      std::string kind = line.substr(0, line.find(' '));
      std::string rest = line.substr(kind.size() + 1);
      if (kind == "changed") f.changed.push_back(rest);
      if (kind == "other") f.other.push_back(rest);
      if (kind == "sheet") f.sheets.push_back(rest);
      if (kind == "audit") f.audit = rest;
      if (kind == "refs") f.refs = rest;
      if (kind == "cell") f.cell = rest;
    }
    return f;
  }

  sb::test::TempHome home_;
  sb::test::TempDir out_;
};

TEST_F(MainJob, TheSampleRoundTripChangesExactlyTheEditedAttribute) {
  const fs::path sample = sb::test::SourceDir() / "samples" / "site-plan.dxf";
  auto r = Run({sample.string(), out_.path().string()});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;

  const fs::path workbook = out_.path() / "site-plan.xlsx", saved = out_.path() / "site-plan.dxf";
  EXPECT_THAT(r.out, HasSubstr("Wrote " + workbook.string() + "\n"));
  EXPECT_THAT(r.out, HasSubstr("Wrote " + saved.string() + "\n"));
  Edit e = EditReported(r.out);
  ASSERT_FALSE(e.handle.empty()) << r.out;
  // The first attribute of the first reference row, its text marked.
  EXPECT_EQ(e.cell, "B2");
  EXPECT_EQ(e.new_text, e.old_text + " (edited)");
  // The host's LIST of that reference shows the new text.
  EXPECT_THAT(r.out, HasSubstr("Handle = " + e.handle + "\n"));
  EXPECT_THAT(r.out, HasSubstr("Tag: \"" + e.column + "\"\n            Value: \"" + e.new_text + "\"\n"));
  EXPECT_THAT(r.out, Not(HasSubstr("\n[")));  // no message box
  // The export's and the import's result lines.
  EXPECT_THAT(r.out, HasSubstr("\nExported 5 references of 3 blocks to workbook \"Book1\", sheets "));
  EXPECT_THAT(r.out, HasSubstr("\nImported 2 rows into the drawing.\n"));

  Findings f = Check(sample, saved, workbook, e);
  EXPECT_EQ(f.audit, "0");
  EXPECT_EQ(f.refs, "5 5");
  EXPECT_THAT(f.changed,
              ::testing::ElementsAre(e.handle + " " + e.column + " [" + e.old_text + "] [" + e.new_text + "]"));
  EXPECT_THAT(f.other, IsEmpty());
  // Every reference exported, one sheet per block name; the workbook on
  // disk holds the edit, on the row of the reference that changed.
  EXPECT_THAT(f.sheets, ::testing::ElementsAre("DOOR 2", "WINDOW 2", "TITLE 1"));
  EXPECT_EQ(f.cell, "[" + e.new_text + "] [" + e.handle + "]");
}

TEST_F(MainJob, AnEditChosenOnTheCommandLineReachesOnlyItsReference) {
  const fs::path drawing = out_.path() / "rooms.dxf";
  auto made = RunProgram(sb::test::SystemPython(), {(Here() / "make_drawing.py").string(), drawing.string()});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  std::map<std::string, std::string> handle;
  std::istringstream lines(made.out);
  for (std::string name, h; lines >> name >> h;) handle[name] = h;

  const fs::path out = out_.path() / "result";
  auto r = Run({"--edit", "ROOM", "B3", "Meeting room", drawing.string(), out.string()});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  Edit e = EditReported(r.out);
  EXPECT_EQ(e.sheet, "ROOM");
  EXPECT_EQ(e.column, "NAME");
  EXPECT_EQ(e.handle, handle["R2"]);
  EXPECT_EQ(e.old_text, "Store");
  EXPECT_EQ(e.new_text, "Meeting room");
  EXPECT_THAT(r.out, HasSubstr("Value: \"Meeting room\"\n"));

  Findings f = Check(drawing, out / "rooms.dxf", out / "rooms.xlsx", e);
  EXPECT_EQ(f.audit, "0");
  EXPECT_EQ(f.refs, "3 3");
  EXPECT_THAT(f.changed, ::testing::ElementsAre(handle["R2"] + " NAME [Store] [Meeting room]"));
  EXPECT_THAT(f.other, IsEmpty());
  EXPECT_EQ(f.cell, "[Meeting room] [" + handle["R2"] + "]");
}

TEST_F(MainJob, TheDefaultEditTakesAnAttributeItsReferenceCarries) {
  // R1 carries AREA only: its NAME cell shows the definition's default and
  // has no attribute to reach.
  const fs::path drawing = out_.path() / "rooms.dxf";
  auto made =
      RunProgram(sb::test::SystemPython(), {(Here() / "make_drawing.py").string(), drawing.string(), "--lacking"});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  std::map<std::string, std::string> handle;
  std::istringstream lines(made.out);
  for (std::string name, h; lines >> name >> h;) handle[name] = h;

  const fs::path out = out_.path() / "result";
  auto r = Run({drawing.string(), out.string()});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  Edit e = EditReported(r.out);
  EXPECT_EQ(e.handle, handle["R1"]);
  EXPECT_EQ(e.column, "AREA");
  EXPECT_THAT(r.out, HasSubstr("Checked with ezdxf"));
}

// Drawings older hosts wrote (R13, R14, made by hand) and binary drawings
// (ezdxf's, R12 to R2018) make the same round trip: every reference reaches
// the workbook, the edit reaches the drawing, which keeps its version and
// form, and nothing else changes.
TEST_F(MainJob, OlderVersionsAndBinaryDrawingsMakeTheSameRoundTrip) {
  const fs::path producers = sb::test::SourceDir() / "tests/platform/cad/dxf" / "fixtures" / "producers";
  struct Case {
    fs::path drawing;
    std::string version;  // $ACADVER the saved drawing keeps
    bool binary;
    std::vector<std::string> sheets;
  };
  std::vector<Case> cases = {
      {producers / "r13-doors.dxf", "AC1012", false, {"DOOR 3"}},
      {producers / "r14-doors.dxf", "AC1014", false, {"DOOR 3"}},
  };
  for (const char* version : {"R12", "R2000", "R2018"}) {
    fs::path drawing = out_.path() / ("rooms-" + std::string(version) + ".dxf");
    auto made = RunProgram(sb::test::SystemPython(),
                           {(Here() / "make_drawing.py").string(), drawing.string(), "--version", version, "--binary"});
    ASSERT_EQ(made.exit_code, 0) << made.err;
    cases.push_back({drawing,
                     version == std::string("R12")     ? "AC1009"
                     : version == std::string("R2000") ? "AC1015"
                                                       : "AC1032",
                     true,
                     {"ROOM 2", "PILLAR 1"}});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drawing.filename().string());
    const fs::path out = out_.path() / ("result-" + c.drawing.stem().string());
    auto r = Run({c.drawing.string(), out.string()});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    Edit e = EditReported(r.out);
    ASSERT_FALSE(e.handle.empty()) << r.out;
    const fs::path saved = out / c.drawing.filename(), workbook = out / (c.drawing.stem().string() + ".xlsx");
    Findings f = Check(c.drawing, saved, workbook, e);
    EXPECT_THAT(f.changed,
                ::testing::ElementsAre(e.handle + " " + e.column + " [" + e.old_text + "] [" + e.new_text + "]"));
    EXPECT_THAT(f.other, IsEmpty());
    EXPECT_THAT(f.sheets, ::testing::ElementsAreArray(c.sheets));
    std::string bytes = sb::test::ReadFile(saved);
    EXPECT_EQ(bytes.rfind("AutoCAD Binary DXF", 0) == 0, c.binary);
    EXPECT_NE(bytes.find(c.version), std::string::npos);
  }
}

TEST_F(MainJob, AnEditThatNamesNoValueCellEndsBeforeTheImport) {
  const fs::path drawing = out_.path() / "rooms.dxf";
  ASSERT_EQ(RunProgram(sb::test::SystemPython(), {(Here() / "make_drawing.py").string(), drawing.string()}).exit_code,
            0);
  struct Case {
    std::vector<std::string> edit;
    const char* message;
  };
  const Case cases[] = {
      {{"ROOM", "A2", "x"}, "ROOM!A2 is not a value cell of a reference row"},
      {{"ROOM", "B1", "x"}, "ROOM!B1 is not a value cell of a reference row"},
      {{"ROOM", "B9", "x"}, "ROOM!B9 is not a value cell of a reference row"},
      {{"ROOM", "B2:C3", "x"}, "'B2:C3' is no single cell"},
      {{"HALL", "B2", "x"}, "the workbook has no sheet 'HALL'"},
  };
  for (const Case& c : cases) {
    const fs::path out = out_.path() / c.edit[0] / c.edit[1];
    auto r = Run({"--edit", c.edit[0], c.edit[1], c.edit[2], drawing.string(), out.string()});
    EXPECT_EQ(r.exit_code, 1) << c.message << r.out;
    EXPECT_THAT(r.err, HasSubstr(c.message));
    EXPECT_FALSE(fs::exists(out / "rooms.dxf")) << c.message;
  }
  auto usage = Run({"--edit", "ROOM"});
  EXPECT_EQ(usage.exit_code, 2);
  EXPECT_THAT(usage.err, HasSubstr("usage: scripts/round-trip"));
}

}  // namespace
