// "Export" and "Selection+export" as a person runs them: sbcad -b with the
// block-name dialog driven by "~" lines, the spreadsheet server in its own
// process, the workbooks saved with sbsheet and read back with openpyxl.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "com/apartment.h"
#include "testsupport/server_process.h"
#include "testsupport/host_script.h"
#include "testsupport/run_program.h"
#include "testsupport/settings_hive.h"
#include "testsupport/temp_home.h"

namespace fs = std::filesystem;
using sb::test::BuildBin;
using sb::test::RunProgram;

namespace {

fs::path Here() { return sb::test::SourceDir() / "tests/module/ui/names_dialogs"; }

std::vector<std::string> Split(const std::string& line, char sep) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(line);
  while (std::getline(in, part, sep)) parts.push_back(part);
  return parts;
}

// Every line the dialogs' ~show printed for the control ("1005 listview"),
// in order, without the id and kind.
std::vector<std::string> Shown(const std::string& out, const std::string& control) {
  std::vector<std::string> found;
  std::string prefix = "  " + control + " ";
  for (size_t at = out.find(prefix); at != std::string::npos; at = out.find(prefix, at + 1)) {
    size_t end = out.find('\n', at);
    found.push_back(out.substr(at + prefix.size(), end - at - prefix.size()));
  }
  return found;
}

using Settings = sb::test::SettingValues;

// The block name and the attribute only, a new workbook each export, all
// rows in its active worksheet.
const Settings kNameAndTag = {{"WorkbookSettings", 0}, {"WorksheetSettings", 1}, {"AddHeader", 1},
                              {"XCoord", 0},           {"YCoord", 0},            {"ZCoord", 0},
                              {"Rotation", 0},         {"Scale", 0},             {"LayerNames", 0}};

class NamesExport : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    drawing_ = dir_.path() / "names.dxf";
    auto made = RunProgram(sb::test::SystemPython(), {(Here() / "make_names_drawing.py").string(), drawing_.string()});
    ASSERT_EQ(made.exit_code, 0) << made.err;
  }
  void TearDown() override {
    server_.reset();
    CoUninitialize();
  }

  void Use(Settings settings) {
    sb::test::WriteSettingsHive(home_, {{"Export", settings}});
  }

  void StartServer() {
    ASSERT_EQ(RunProgram(BuildBin() / "sbsheet", {"register"}).exit_code, 0);
    server_ = std::make_unique<sb::test::ServerProcess>();
    ASSERT_TRUE(server_->started());
  }

  sb::test::ProgramResult Run(const std::string& script) {
    return sb::test::RunHostScript(dir_.path(), script, {drawing_.string()}, std::chrono::seconds(90));
  }

  std::vector<std::string> Books() {
    auto books = sb::test::RunSbsheet({"books"});
    EXPECT_EQ(books.exit_code, 0) << books.err;
    return Split(books.out, '\n');
  }

  // The exported references of workbook `index` in row order, as
  // "block:attribute": the rows whose first cell carries a handle comment.
  std::vector<std::string> Exported(int index) {
    auto books = Books();
    if (index >= static_cast<int>(books.size())) return {"no workbook " + std::to_string(index)};
    fs::path out = dir_.path() / ("out" + std::to_string(index) + ".xlsx");
    auto saved = sb::test::RunSbsheet({"save", books[index], out.string()});
    EXPECT_EQ(saved.exit_code, 0) << saved.err;
    auto read =
        RunProgram(sb::test::SystemPython(),
                   {(sb::test::SourceDir() / "tests/module/export" / "read_workbook.py").string(), out.string()});
    EXPECT_EQ(read.exit_code, 0) << read.err;
    std::map<std::string, std::string> values;  // "Sheet!B2" -> value
    std::vector<std::string> handleRows;        // "Sheet!2"
    std::istringstream lines(read.out);
    for (std::string line; std::getline(lines, line);) {
      auto f = Split(line, '\t');
      if (f.size() < 6 || f[0] != "cell") continue;
      values[f[1]] = f[2];
      size_t bang = f[1].find('!');
      if (f[1][bang + 1] == 'A' && !f[5].empty())
        handleRows.push_back(f[1].substr(0, bang + 1) + f[1].substr(bang + 2));
    }
    std::vector<std::string> rows;
    for (const std::string& row : handleRows) {
      size_t bang = row.find('!');
      std::string sheet = row.substr(0, bang + 1), number = row.substr(bang + 1);
      rows.push_back(values[sheet + "A" + number] + ":" + values[sheet + "B" + number]);
    }
    return rows;
  }

  sb::test::TempHome home_;
  sb::test::TempDir dir_;
  fs::path drawing_;
  std::unique_ptr<sb::test::ServerProcess> server_;
};

using Rows = std::vector<std::string>;
const Rows kEveryReference = {"abc:abc-doors", "Apple:apple-walls", "Apple:apple-doors"};

TEST_F(NamesExport, EnterAtTheKeywordPromptExportsThePreselectedNames) {
  Use(kNameAndTag);
  StartServer();
  auto r = Run("sbond\n\n~ok\n");
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  // Every block with attributes, in the list's order; Arch has none.
  EXPECT_EQ(Exported(0), kEveryReference) << r.out;
}

TEST_F(NamesExport, PickFirstSelectionIsTakenWithoutAskingAndALaterExportTakesEveryReferenceAgain) {
  Use(kNameAndTag);
  StartServer();
  // Apple on Walls (0,0) and Arch (30,0) picked before the command.
  auto r = Run("SELECT\nW\n-1,-1\n1,1\nW\n29,-1\n31,1\n\nsbond\nSelection+export\n~ok\nsbond\nExport\n~ok\n");
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  size_t command = r.out.find("Selection+export\n");
  ASSERT_NE(command, std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Select objects", command), std::string::npos) << r.out;
  EXPECT_EQ(Exported(0), (Rows{"Apple:apple-walls"}));
  // "Export" with Selection off: the earlier selection is gone.
  EXPECT_EQ(Exported(1), kEveryReference);
}

TEST_F(NamesExport, NoNameChosenStillPreparesTheWorkbookAndAutoConnectTurnsTheLinkOn) {
  Settings settings = kNameAndTag;
  settings["AutoConnect"] = 1;
  Use(settings);
  StartServer();
  // Once the export has ended the script saves a marker copy; a cell edit
  // made then reaches the host through the link's timer ("_import2").
  const fs::path marker = dir_.path() / "exported.dxf";
  sb::test::ProgramResult r;
  std::thread host([&] {
    r = Run("sbond\nExport\n~rclick NamesList\n~menu SelectNone\n~ok\nSAVEAS\n" + marker.string() + "\nDELAY 3000\n");
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!fs::exists(marker) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::vector<std::string> books;
  if (fs::exists(marker)) {
    books = Books();
    if (books.size() == 1) {
      EXPECT_EQ(sb::test::RunSbsheet({"set", books[0], "Sheet1", "B2", "typed"}).exit_code, 0);
    }
  }
  host.join();
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  ASSERT_EQ(books.size(), 1u) << r.out;  // the new, empty workbook
  EXPECT_EQ(Exported(0), Rows{});
  EXPECT_NE(r.out.find("_import2"), std::string::npos) << r.out;
}

TEST_F(NamesExport, LayerFilterOnWithNoLayerKeepsNothingUntilAFilterSwitchesItOff) {
  Use(kNameAndTag);
  StartServer();
  auto r =
      Run("sbond\nExport\n~rclick NamesList\n~menu Filter\n~check ByLayers 1\n~ok\n~ok\n"
          "sbond\nExport2\nApple,abc\n"
          // The dialog shows the filter on: switched off by hand.
          "sbond\nExport\n~rclick NamesList\n~menu Filter\n~check ByLayers 0\n~ok\n~ok\n");
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(Exported(0), Rows{});
  EXPECT_EQ(Exported(1), Rows{});  // the typed names' export is filtered too
  EXPECT_EQ(Exported(2), kEveryReference);
  // Each export says what it wrote, the filtered ones why it wrote nothing.
  const std::string filtered =
      "\nExported no references to workbook \"Book2\": the layer filter set in the block-name dialog keeps only "
      "references on no layer (its dialog's \"Filter by layers\" turns it off).\n";
  EXPECT_NE(r.out.find(filtered), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nExported 3 references of 2 blocks to workbook \"Book3\", sheet Sheet1.\n"), std::string::npos)
      << r.out;
}

TEST_F(NamesExport, TypedNamesThatNoBlockHasAreNamedAndTheResultLineCountsTheRest) {
  Use(kNameAndTag);
  StartServer();
  auto r = Run("sbond\nExport2\nApple,Pear,abc\n");
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(Exported(0), (Rows{"Apple:apple-walls", "Apple:apple-doors", "abc:abc-doors"}));
  EXPECT_NE(r.out.find("\nNo block named \"Pear\" in this drawing; it is not exported.\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nExported 3 references of 2 blocks to workbook \"Book1\", sheet Sheet1.\n"),
            std::string::npos)
      << r.out;
}

TEST_F(NamesExport, NothingSelectedEndsTheExportBeforeTheDialog) {
  Settings settings = kNameAndTag;
  settings["Selection"] = 1;
  Use(settings);
  // "Export" asks, as Selection is on; "Selection+export" always asks.
  auto r = Run("sbond\nExport\n\nsbond\nSelection+export\n\n");
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  size_t asked = 0;
  for (size_t at = r.out.find("Select objects"); at != std::string::npos; at = r.out.find("Select objects", at + 1))
    ++asked;
  EXPECT_EQ(asked, 2u) << r.out;
  EXPECT_EQ(r.out.find("Dialog>"), std::string::npos) << r.out;
}

TEST_F(NamesExport, DialogCommandsAndPatternsAndTheReopenedFilter) {
  // No spreadsheet is needed: the dialog is cancelled at the end.
  auto r =
      Run("sbond\n\n"
          "~focus NamesList 2\n~rclick NamesList\n~menu AllButFocused\n~show\n"
          "~rclick NamesList\n~menu Filter\n~check ByPattern 1\n~text PatternEdit A*\n~check ByLayers 1\n~select "
          "LayerList 2\n~ok\n~show\n"
          "~rclick NamesList\n~menu Filter\n~show\n~text PatternEdit a*\n~ok\n~show\n"
          "~rclick NamesList\n~menu Filter\n~text PatternEdit *a?c*\n~ok\n~show\n"
          "~rclick NamesList\n~menu AllBlocks\n~show\n~cancel\n");
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  auto lists = Shown(r.out, "1005 listview");
  ASSERT_EQ(lists.size(), 6u) << r.out;
  EXPECT_EQ(lists[0], "\"\" enabled focused items: 0[x]abbc 1[x]abc 2[ ]ac 3[x]Anchor 4[x]apex 5[x]Apple focus 2");
  EXPECT_EQ(lists[1], "\"\" enabled focused items: 0[x]Anchor 1[x]Apple");
  // The filter again: the last pattern, the last layers, 1030 still on.
  EXPECT_EQ(lists[2], "\"\" enabled items: 0[ ]0 1[ ]Defpoints 2[x]Walls 3[ ]Doors");
  EXPECT_EQ(Shown(r.out, "1032 edit"), (std::vector<std::string>{"\"A*\" enabled"}));
  EXPECT_EQ(lists[3], "\"\" enabled focused items: 0[x]abbc 1[x]abc 2[x]ac 3[x]apex");
  EXPECT_EQ(lists[4], "\"\" enabled focused items: 0[x]abc");
  // All blocks after the pattern: every name not listed, unselected.
  EXPECT_EQ(lists[5],
            "\"\" enabled focused items: 0[ ]abbc 1[x]abc 2[ ]ac 3[ ]Anchor 4[ ]apex 5[ ]Apple 6[ ]Arch 7[ ]Plain");
}

}  // namespace
