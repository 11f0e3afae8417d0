// The export as a person runs it: "sbond" then "Export2" in sbcad -b on a
// small drawing, the spreadsheet server in its own process, the workbook
// saved with sbsheet and read back with openpyxl.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <map>
#include <set>
#include <sstream>
#include <string>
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

fs::path Here() { return sb::test::SourceDir() / "tests/module/export"; }

struct Cell {
  std::string value, type, format, comment;
  bool bold = false;
  bool operator==(const Cell&) const = default;
};

struct Workbook {
  std::vector<std::string> sheets;
  std::map<std::string, Cell> cells;  // "Sheet!A1"
  std::vector<std::string> boldRows;  // "Sheet!1"
  bool Has(const std::string& at) const { return cells.count(at) != 0; }
  const Cell& At(const std::string& at) const {
    static const Cell none;
    auto it = cells.find(at);
    return it == cells.end() ? none : it->second;
  }
  bool operator==(const Workbook& other) const {
    return sheets == other.sheets && cells == other.cells && boldRows == other.boldRows;
  }
  bool RowBold(const std::string& sheetRow) const {
    for (const auto& r : boldRows)
      if (r == sheetRow) return true;
    return false;
  }
};

std::vector<std::string> Split(const std::string& line, char sep) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(line);
  while (std::getline(in, part, sep)) parts.push_back(part);
  if (!line.empty() && line.back() == sep) parts.emplace_back();
  return parts;
}

using Settings = sb::test::SettingValues;

// One export session: the drawing, the settings, the server, the run.
class ExportSession {
 public:
  // `more`: references of Door and of Window each beyond the fixture's own.
  explicit ExportSession(int more = 0) {
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    drawing_ = dir_.path() / "plan.dxf";
    auto made = RunProgram(sb::test::SystemPython(),
                           {(Here() / "make_drawing.py").string(), drawing_.string(), std::to_string(more)});
    EXPECT_EQ(made.exit_code, 0) << made.err;
  }
  ~ExportSession() {
    server_.reset();
    CoUninitialize();
  }

  void Use(const Settings& settings) {
    sb::test::WriteSettingsHive(home_, {{"Export", settings}});
  }

  void StartServer() {
    ASSERT_EQ(RunProgram(BuildBin() / "sbsheet", {"register"}).exit_code, 0);
    server_ = std::make_unique<sb::test::ServerProcess>();
    ASSERT_TRUE(server_->started());
  }

  sb::test::ProgramResult Sbsheet(const std::vector<std::string>& args) { return sb::test::RunSbsheet(args); }

  // Runs the script's lines in sbcad on the drawing; `module` in place of
  // the product module when given, `besides` loaded after it when given.
  sb::test::ProgramResult Run(const std::string& script, const std::string& module = "",
                            const std::string& besides = "") {
    std::vector<std::string> args;
    if (!module.empty()) args.insert(args.end(), {"--no-startup", "--load", (BuildBin() / module).string()});
    if (!besides.empty()) args.insert(args.end(), {"--load", (BuildBin() / besides).string()});
    args.push_back(drawing_.string());
    return sb::test::RunHostScript(dir_.path(), script, args, std::chrono::seconds(90));
  }

  // An open workbook (the first by default), saved and read back.
  Workbook Saved(int index = 0) {
    Workbook book;
    auto books = Sbsheet({"books"});
    EXPECT_EQ(books.exit_code, 0) << books.err;
    std::istringstream names(books.out);
    std::string name;
    for (int i = 0; i <= index; ++i) std::getline(names, name);
    fs::path out = dir_.path() / ("out" + std::to_string(index) + ".xlsx");
    auto saved = Sbsheet({"save", name, out.string()});
    EXPECT_EQ(saved.exit_code, 0) << saved.err;
    auto read = RunProgram(sb::test::SystemPython(), {(Here() / "read_workbook.py").string(), out.string()});
    EXPECT_EQ(read.exit_code, 0) << read.err;
    std::istringstream lines(read.out);
    for (std::string line; std::getline(lines, line);) {
      auto f = Split(line, '\t');
      if (f[0] == "sheets") book.sheets = Split(f.size() > 1 ? f[1] : "", ',');
      if (f[0] == "boldrow") book.boldRows.push_back(f[1]);
      if (f[0] == "cell" && f.size() >= 7) book.cells[f[1]] = {f[2], f[3], f[4], f[5], f[6] == "bold"};
    }
    return book;
  }

  const fs::path& folder() const { return dir_.path(); }
  const fs::path& drawing() const { return drawing_; }

 private:
  sb::test::TempHome home_;
  sb::test::TempDir dir_;
  fs::path drawing_;
  std::unique_ptr<sb::test::ServerProcess> server_;
};

// The active worksheet, from row 1, with a header.
const Settings kActiveSheet = {{"WorkbookSettings", 0}, {"WorksheetSettings", 1}, {"AddHeader", 1}};

Settings With(Settings base, const Settings& more) {
  for (const auto& [k, v] : more) base[k] = v;
  return base;
}

}  // namespace

TEST(Export2, DefaultColumnsHeaderKeysHandleCommentsAndTextValues) {
  ExportSession s;
  s.Use(kActiveSheet);
  s.StartServer();
  auto r = s.Run("sbond\nExport2\nWindow\n");
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  Workbook b = s.Saved();
  ASSERT_EQ(b.sheets.size(), 3u);  // a new workbook's three sheets, the first active
  std::string sh = b.sheets[0] + "!";
  const char* headers[] = {"Block name", "TAG1", "TAG2", "X", "Y", "Z", "Rotation", "Scale X", "Scale Y", "Scale Z",
                           "Layer"};
  const char* keys[] = {"", "", "", "Sheetbond:X", "Sheetbond:Y", "Sheetbond:Z", "Sheetbond:Rotation",
                        "Sheetbond:ScaleX", "Sheetbond:ScaleY", "Sheetbond:ScaleZ", "Sheetbond:Layer"};
  const char* values[] = {"Window", "w1", "w2", "1.500", "2.250", "0.000", "0.0", "2.000", "1.000", "1.000", "0"};
  for (int i = 0; i < 11; ++i) {
    std::string col(1, static_cast<char>('A' + i));
    EXPECT_EQ(b.At(sh + col + "1").value, headers[i]) << col;
    EXPECT_EQ(b.At(sh + col + "1").comment, keys[i]) << col;
    EXPECT_EQ(b.At(sh + col + "2").value, values[i]) << col;
    EXPECT_EQ(b.At(sh + col + "2").format, "@") << col;  // AsText is on by default
    EXPECT_EQ(b.At(sh + col + "2").type, "str") << col;
  }
  // The header records the drawing in the comment of the cell after its
  // last: its identity and its file.
  EXPECT_EQ(b.At(sh + "L1").value, "");
  EXPECT_THAT(b.At(sh + "L1").comment, testing::MatchesRegex("Sheetbond:Drawing \\{[-0-9A-F]+\\} .*/plan\\.dxf"));
  EXPECT_FALSE(b.Has(sh + "L2"));
  EXPECT_TRUE(b.RowBold(sh + "1") || b.At(sh + "A1").bold);
  EXPECT_FALSE(b.RowBold(sh + "2"));
  EXPECT_FALSE(b.At(sh + "B2").bold);
  // The handle comment: hexadecimal digits, nothing else.
  const std::string& handle = b.At(sh + "A2").comment;
  EXPECT_FALSE(handle.empty());
  EXPECT_EQ(handle.find_first_not_of("0123456789ABCDEF"), std::string::npos) << handle;
}

TEST(Export2, SortJtskPromptsOddLineAndConstantAttributes) {
  ExportSession s;
  s.Use(With(kActiveSheet, {{"Sort", 1}, {"JTSK", 1}, {"ExportAttPrompts", 1}, {"OddLine", 1}, {"AsText", 0},
                            {"IncludeConstant", 1}, {"Scale", 0}, {"LayerNames", 0}, {"Rotation", 0}}));
  s.StartServer();
  auto r = s.Run("sbond\nExport2\nDoor\n");
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  Workbook b = s.Saved();
  std::string sh = b.sheets.at(0) + "!";
  // Header: block name, then the tags in the locale's order, constant included.
  std::vector<std::string> header = {"Block name", "Alpha", "beta", "MAKER", "zeta", "X", "Y", "Z"};
  for (size_t i = 0; i < header.size(); ++i)
    EXPECT_EQ(b.At(sh + std::string(1, 'A' + i) + "1").value, header[i]) << i;
  // Prompts row: empty under the block name, bold, no comments.
  EXPECT_FALSE(b.Has(sh + "A2"));
  EXPECT_EQ(b.At(sh + "B2").value, "Alpha prompt");
  EXPECT_EQ(b.At(sh + "E2").value, "Zeta prompt");
  EXPECT_FALSE(b.Has(sh + "F2"));
  EXPECT_TRUE(b.RowBold(sh + "2") || b.At(sh + "B2").bold);
  // OddLine: an empty row before every value row.
  EXPECT_FALSE(b.Has(sh + "A3"));
  EXPECT_EQ(b.At(sh + "A4").value, "Door");
  EXPECT_FALSE(b.Has(sh + "A5"));
  EXPECT_EQ(b.At(sh + "A6").value, "Door");
  // AsText off: the spreadsheet takes 007 as typed, a number.
  EXPECT_EQ(b.At(sh + "B4").value, "7");
  EXPECT_NE(b.At(sh + "B4").type, "str");
  EXPECT_EQ(b.At(sh + "D4").value, "Norvik");  // the constant's definition text
  // JTSK: (-74.5, -105.25, -3) comes out positive; (10, 20, 0) unchanged
  // (numbers here, as AsText is off).
  EXPECT_EQ(b.At(sh + "F4").value, "74.5");
  EXPECT_EQ(b.At(sh + "G4").value, "105.25");
  EXPECT_EQ(b.At(sh + "H4").value, "3");
  EXPECT_EQ(b.At(sh + "F6").value, "10");
  EXPECT_EQ(b.At(sh + "G6").value, "20");
  EXPECT_EQ(b.At(sh + "H6").value, "0");
  EXPECT_FALSE(b.At(sh + "A4").comment.empty());
  EXPECT_NE(b.At(sh + "A4").comment, b.At(sh + "A6").comment);
}

TEST(Export2, ConstantLeftOutByDefaultAndEveryColumnOffLeavesOnlyTheHandle) {
  ExportSession s;
  s.Use(With(kActiveSheet, {{"BlockNames", 0}, {"XCoord", 0}, {"YCoord", 0}, {"ZCoord", 0}, {"Rotation", 0},
                            {"Scale", 0}, {"LayerNames", 0}, {"AddHeader", 0}}));
  s.StartServer();
  auto r = s.Run("sbond\nExport2\nPlain,Door\n");
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  Workbook b = s.Saved();
  std::string sh = b.sheets.at(0) + "!";
  // Plain: only the handle comment on A1.
  EXPECT_EQ(b.At(sh + "A1").value, "");
  EXPECT_FALSE(b.At(sh + "A1").comment.empty());
  EXPECT_FALSE(b.Has(sh + "B1"));
  // Door: three attributes in definition order, the constant one left out.
  EXPECT_EQ(b.At(sh + "A2").value, "Z1");
  EXPECT_EQ(b.At(sh + "B2").value, "007");
  EXPECT_EQ(b.At(sh + "C2").value, "B1");
  EXPECT_FALSE(b.Has(sh + "D2"));
  EXPECT_EQ(b.At(sh + "A3").value, "Z2");
}

TEST(Export2, NamesAsTypedUnknownDroppedATwiceNameTwiceAndOneSheetPerName) {
  ExportSession s;
  s.Use({{"WorkbookSettings", 0}, {"WorksheetSettings", 0}});
  s.StartServer();
  // " window" starts with a blank and matches nothing; "x" is unknown.
  auto r = s.Run("sbond\nExport2\ndoor, window,x,WINDOW,Door\n");
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  Workbook b = s.Saved();
  // Each new sheet goes before the active one; a name a sheet already has (in
  // any case) leaves the new sheet its default name.
  std::vector<std::string> order = {"Sheet4", "Window", "Door", "Sheet1", "Sheet2", "Sheet3"};
  EXPECT_EQ(b.sheets, order);
  for (const std::string sheet : {"Sheet4", "Door"}) {
    EXPECT_EQ(b.At(sheet + std::string("!A1")).value, "Block name") << sheet;
    EXPECT_TRUE(b.RowBold(sheet + std::string("!1")) || b.At(sheet + std::string("!A1")).bold) << sheet;
    EXPECT_EQ(b.At(sheet + std::string("!A2")).value, "Door") << sheet;  // the block table's spelling
    EXPECT_EQ(b.At(sheet + std::string("!A3")).value, "Door") << sheet;
  }
  EXPECT_EQ(b.At("Window!A1").value, "Block name");
  EXPECT_EQ(b.At("Window!A2").value, "Window");
  EXPECT_FALSE(b.Has("Sheet1!A1"));
}

TEST(Export2, ASheetOfTheBlocksNameInAnotherCaseLeavesTheNewSheetItsDefaultName) {
  ExportSession s;
  s.Use({{"WorkbookSettings", 0}, {"WorksheetSettings", 0}});
  s.StartServer();
  auto r = s.Run("sbond\nExport2\nsheet2\n");
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  Workbook b = s.Saved();
  std::vector<std::string> order = {"Sheet4", "Sheet1", "Sheet2", "Sheet3"};
  EXPECT_EQ(b.sheets, order);
  EXPECT_EQ(b.At("Sheet4!A2").value, "SHEET2");  // the rows still go into the new sheet
  EXPECT_FALSE(b.Has("Sheet2!A1"));
}

TEST(Export2, PromptsWithoutHeaderInTheActiveWorksheet) {
  ExportSession s;
  s.Use(With(kActiveSheet, {{"AddHeader", 0}, {"ExportAttPrompts", 1}}));
  s.StartServer();
  auto r = s.Run("sbond\nExport2\nWindow,Door\n");
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  Workbook b = s.Saved();
  // Each name: its prompts row, then its value rows.
  EXPECT_FALSE(b.Has("Sheet1!A1"));
  EXPECT_EQ(b.At("Sheet1!B1").value, "First");
  EXPECT_EQ(b.At("Sheet1!C1").value, "Second");
  EXPECT_TRUE(b.RowBold("Sheet1!1") || b.At("Sheet1!B1").bold);
  EXPECT_EQ(b.At("Sheet1!A2").value, "Window");
  EXPECT_EQ(b.At("Sheet1!B3").value, "Zeta prompt");
  EXPECT_EQ(b.At("Sheet1!A4").value, "Door");
  EXPECT_EQ(b.At("Sheet1!A5").value, "Door");
  EXPECT_FALSE(b.Has("Sheet1!A6"));
  EXPECT_FALSE(b.RowBold("Sheet1!2"));
}

TEST(Export2, EmptyAnswerExportsEveryBlockIntoTheActiveWorksheetEachWithItsHeader) {
  ExportSession s;
  s.Use(kActiveSheet);
  s.StartServer();
  auto r = s.Run("sbond\nExport2\n\n");
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  Workbook b = s.Saved();
  std::string sh = b.sheets.at(0) + "!";
  int headers = 0, door = 0, window = 0, plain = 0;
  for (const auto& [at, cell] : b.cells) {
    if (at.rfind(sh + "A", 0) != 0) continue;
    headers += cell.value == "Block name";
    door += cell.value == "Door";
    window += cell.value == "Window";
    plain += cell.value == "Plain";
  }
  EXPECT_EQ(headers, 6);
  EXPECT_EQ(door, 2);
  EXPECT_EQ(window, 1);
  EXPECT_EQ(plain, 1);
  EXPECT_EQ(b.sheets.size(), 3u);  // the active worksheet only: no sheet added
}

TEST(Export2, ActiveWorkbookFindNextBlankLineAndStartRow) {
  ExportSession s;
  s.Use(With(kActiveSheet, {{"WorkbookSettings", 1}, {"FindNextBlankLine", 1}}));
  s.StartServer();
  auto first = s.Run("sbond\nExport2\nDoor\n");  // no workbook open: one is made, rows 1 to 3
  ASSERT_EQ(first.exit_code, 0) << first.out << first.err;
  // Rows 4 to 10 filled by hand, row 10 only far to the right.
  fs::path tsv = s.folder() / "rows.tsv";
  sb::test::WriteFile(tsv, "a\nb\nc\nd\ne\nf\n");
  ASSERT_EQ(s.Sbsheet({"paste", "Book1", "Sheet1", "A4", tsv.string()}).exit_code, 0);
  ASSERT_EQ(s.Sbsheet({"set", "Book1", "Sheet1", "IU10", "far"}).exit_code, 0);
  auto second = s.Run("sbond\nExport2\nWindow\n");  // the same workbook, from row 11
  ASSERT_EQ(second.exit_code, 0) << second.out << second.err;
  s.Use(With(kActiveSheet, {{"WorkbookSettings", 1}, {"StartRow", 2}}));
  auto third = s.Run("sbond\nExport2\nWindow\n");  // over rows 2 and 3
  ASSERT_EQ(third.exit_code, 0) << third.out << third.err;
  auto books = s.Sbsheet({"books"});
  EXPECT_EQ(std::count(books.out.begin(), books.out.end(), '\n'), 1) << books.out;
  Workbook b = s.Saved();
  EXPECT_EQ(b.At("Sheet1!A1").value, "Block name");
  EXPECT_EQ(b.At("Sheet1!A2").value, "Block name");  // overwritten by the third run
  EXPECT_EQ(b.At("Sheet1!A3").value, "Window");
  // The comment a cell had is replaced: Door's handle by Window's.
  EXPECT_EQ(b.At("Sheet1!A3").comment, b.At("Sheet1!A12").comment);
  EXPECT_NE(b.At("Sheet1!A3").comment, b.At("Sheet1!A2").comment);
  EXPECT_EQ(b.At("Sheet1!A9").value, "f");
  EXPECT_FALSE(b.Has("Sheet1!A10"));
  EXPECT_EQ(b.At("Sheet1!A11").value, "Block name");
  EXPECT_EQ(b.At("Sheet1!A12").value, "Window");
  EXPECT_FALSE(b.Has("Sheet1!A13"));
}

TEST(Export2, LayoutColumnNamesTheCurrentLayout) {
  ExportSession s;
  s.Use(With(kActiveSheet, {{"LayoutNames", 1}, {"StartRow", 1}}));
  s.StartServer();
  auto r = s.Run("sbond\nExport2\nWindow\nSETVAR\nCTAB\nLayout1\nsbond\nExport2\nWindow\n");
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  auto books = s.Sbsheet({"books"});
  EXPECT_EQ(std::count(books.out.begin(), books.out.end(), '\n'), 2) << books.out;
  Workbook b = s.Saved();  // the first workbook: the model tab
  EXPECT_EQ(b.At("Sheet1!L1").value, "Layout");
  EXPECT_EQ(b.At("Sheet1!L1").comment, "Sheetbond:Layout");
  EXPECT_EQ(b.At("Sheet1!L2").value, "Model");
  auto show = s.Sbsheet({"show", "Book2"});
  EXPECT_NE(show.out.find("Layout1"), std::string::npos) << show.out;
}

TEST(Export2, NoSpreadsheetAtAllShowsTheErrorBox) {
  ExportSession s;
  auto r = s.Run("sbond\nExport2\n\n");
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("[No spreadsheet application runs, and none could be started] Sheetbond met a problem.\n"),
            std::string::npos)
      << r.out;
  // A start may take a while: it is said before it begins.
  EXPECT_LT(r.out.find("\nStarting the spreadsheet application...\n"), r.out.find("[No spreadsheet")) << r.out;
}

TEST(Export3, ARefusedSheetNameIsReportedAndTheSheetKeepsItsOwnNameAsTheExportGoesOn) {
  ExportSession s;
  s.Use({{"WorkbookSettings", 0}, {"WorksheetSettings", 0}});
  s.StartServer();
  auto r = s.Run("sbond\nExport3\nWindow,Block_with_a_name_longer_than_a_sheet_name,Door\n");
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("COM error!"), std::string::npos) << r.out;
  Workbook b = s.Saved();
  EXPECT_EQ(b.At("Window!A2").value, "Window");
  // The refused name's rows in a sheet of the spreadsheet's own name, and
  // the block after it exported as well.
  std::vector<std::string> order = {"Door", "Sheet4", "Window", "Sheet1", "Sheet2", "Sheet3"};
  EXPECT_EQ(b.sheets, order);
  EXPECT_EQ(b.At("Sheet4!A2").value, "Block_with_a_name_longer_than_a_sheet_name");
  EXPECT_EQ(b.At("Door!A2").value, "Door");
}

TEST(Export2, ASheetNameInCapitalsOfAnotherAlphabetIsTakenAsTheSpreadsheetTakesIt) {
  ExportSession s;
  s.Use({{"WorkbookSettings", 1}, {"WorksheetSettings", 0}});
  s.StartServer();
  const fs::path book = s.folder() / "taken.xlsx";
  auto made = RunProgram(sb::test::SystemPython(),
                         {(sb::test::SourceDir() / "tests/module/import" / "make_workbook.py").string(), book.string()},
                         "sheet DVEŘE\ncell A1 kept\n");
  ASSERT_EQ(made.exit_code, 0) << made.err;
  ASSERT_EQ(s.Sbsheet({"open", book.string()}).exit_code, 0);
  auto r = s.Run("sbond\nExport2\nDveře,Window\n");
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("COM error!"), std::string::npos) << r.out;
  Workbook b = s.Saved();
  std::vector<std::string> order = {"Window", "Sheet1", "DVEŘE"};
  EXPECT_EQ(b.sheets, order);
  EXPECT_EQ(b.At("Sheet1!A2").value, "Dveře");
  EXPECT_EQ(b.At("DVEŘE!A1").value, "kept");
  EXPECT_EQ(b.At("Window!A2").value, "Window");
}

TEST(Export2, AFirstListedReferenceThatIsErasedLeavesTheNextItsHeaderAndSheet) {
  for (int perBlock : {1, 0}) {
    ExportSession s;
    s.Use(perBlock ? Settings{{"WorkbookSettings", 0}, {"WorksheetSettings", 0}} : kActiveSheet);
    s.StartServer();
    auto r = s.Run("ERASEFIRST\nDoor\nsbond\nExport2\nDoor\n", "", "sberase.arx");
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    ASSERT_NE(r.out.find("ERASEFIRST: erased=1 listed=2"), std::string::npos) << r.out;
    Workbook b = s.Saved();
    std::string sh = (perBlock ? std::string("Door") : b.sheets.at(0)) + "!";
    if (perBlock) {
      EXPECT_EQ(b.sheets.front(), "Door");
    }
    EXPECT_EQ(b.At(sh + "A1").value, "Block name");
    EXPECT_EQ(b.At(sh + "E1").comment, "Sheetbond:X");
    EXPECT_TRUE(b.RowBold(sh + "1") || b.At(sh + "A1").bold);
    // The second reference is the one written, right below the header.
    EXPECT_EQ(b.At(sh + "A2").value, "Door");
    EXPECT_EQ(b.At(sh + "B2").value, "Z2");
    EXPECT_EQ(b.At(sh + "E2").value, "10.000");
    EXPECT_FALSE(b.At(sh + "A2").comment.empty());
    EXPECT_FALSE(b.Has(sh + "A3"));
  }
}

namespace {

// The workbooks of one export script run by the product module and by the
// cell-by-cell module, each against a server of its own, on the fixture
// with six more references of Door and of Window.
std::pair<Workbook, Workbook> BothWays(const Settings& settings, const std::string& script) {
  Workbook books[2];
  for (int cells = 0; cells < 2; ++cells) {
    ExportSession s(6);
    s.Use(settings);
    s.StartServer();
    auto r = s.Run(script, cells ? "sbond17cells.arx" : "");
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    books[cells] = s.Saved();
  }
  return {books[0], books[1]};
}

// The comment that names the drawing, without the drawing: each way made a
// drawing of its own.
std::string WithoutDrawing(const std::string& comment) {
  const std::string key = "Sheetbond:Drawing ";
  return comment.rfind(key, 0) == 0 ? key : comment;
}

void ExpectSameWorkbooks(const Workbook& atOnce, const Workbook& oneByOne) {
  EXPECT_EQ(atOnce.sheets, oneByOne.sheets);
  EXPECT_EQ(atOnce.boldRows, oneByOne.boldRows);
  for (const auto& [at, cell] : atOnce.cells) {
    const Cell& other = oneByOne.At(at);
    EXPECT_TRUE(oneByOne.Has(at)) << at;
    EXPECT_EQ(cell.value, other.value) << at;
    EXPECT_EQ(cell.type, other.type) << at;
    EXPECT_EQ(cell.format, other.format) << at;
    EXPECT_EQ(WithoutDrawing(cell.comment), WithoutDrawing(other.comment)) << at;
    EXPECT_EQ(cell.bold, other.bold) << at;
  }
  EXPECT_EQ(atOnce.cells.size(), oneByOne.cells.size());
}

}  // namespace

// Rows written in blocks and cell by cell give the same workbook: a sheet
// per block name with prompts, empty rows between values (no two value rows
// adjacent) and every attribute; the active sheet without "@", with the
// layout; and without headers, so that one block name's rows run straight
// into the next one's of another width, exported twice over the same rows
// in another order, so that the second export replaces the handle comments
// of the first one's rows with those of other references.
TEST(Export2, RowsInBlocksAndCellByCellWriteTheSameWorksheets) {
  const std::string once = "sbond\nExport2\nDoor,Window,Plain\n";
  const std::pair<Settings, std::string> cases[] = {
      {Settings{{"ExportAttPrompts", 1}, {"OddLine", 1}, {"Sort", 1}, {"IncludeConstant", 1}}, once},
      {With(kActiveSheet, {{"AsText", 0}, {"LayoutNames", 1}, {"ExportAttPrompts", 1}}), once},
      {{{"WorkbookSettings", 1}, {"WorksheetSettings", 1}, {"AddHeader", 0}, {"StartRow", 3}},
       once + "sbond\nExport2\nWindow,Door\n"},
  };
  Workbook last;
  for (const auto& [settings, script] : cases) {
    auto [atOnce, oneByOne] = BothWays(settings, script);
    EXPECT_GT(atOnce.cells.size(), 100u);
    ExpectSameWorkbooks(atOnce, oneByOne);
    last = atOnce;
  }
  // The last case as it should come out: from row 3 on Window's seven rows
  // and Door's eight of the second export, then Plain's one of the first,
  // each with its own handle, nothing above.
  std::string sh = last.sheets.at(0) + "!";
  EXPECT_FALSE(last.Has(sh + "A2"));
  EXPECT_EQ(last.At(sh + "A3").value, "Window");
  EXPECT_EQ(last.At(sh + "A9").value, "Window");
  EXPECT_EQ(last.At(sh + "A10").value, "Door");
  EXPECT_EQ(last.At(sh + "A17").value, "Door");
  EXPECT_EQ(last.At(sh + "A18").value, "Plain");
  EXPECT_FALSE(last.Has(sh + "A19"));
  std::set<std::string> handles;
  for (int row = 3; row <= 18; ++row) handles.insert(last.At(sh + "A" + std::to_string(row)).comment);
  EXPECT_EQ(handles.size(), 16u);
  EXPECT_EQ(handles.count(""), 0u);
}

// Two hosts exporting into the one application at once, each into a new
// workbook with a worksheet per block name: each export has the application
// to itself (the other waits its turn or is refused as busy, with the report
// of a refused call), so no drawing's rows land in the other's workbook.
TEST(Export2, TwoHostsAtOnceEachWorkbookHoldsExactlyItsOwnDrawingsRows) {
  ExportSession first(2000);
  first.StartServer();
  const fs::path other = first.folder() / "other";
  fs::create_directory(other);
  const fs::path second = other / "plan.dxf";
  auto made = RunProgram(sb::test::SystemPython(), {(Here() / "make_drawing.py").string(), second.string(), "2100"});
  ASSERT_EQ(made.exit_code, 0) << made.err;

  auto run = [](const fs::path& folder, const fs::path& drawing) {
    return sb::test::RunHostScript(folder, "sbond\nExport2\nDoor,Window\n", {drawing.string()},
                                 std::chrono::seconds(120));
  };
  auto a = std::async(std::launch::async, run, first.folder(), first.drawing());
  auto b = std::async(std::launch::async, run, other, second);
  const sb::test::ProgramResult results[] = {a.get(), b.get()};
  const std::string refused = "Call was rejected by callee.";
  // Door and Window rows of each drawing: the fixture's own and those added.
  const std::pair<int, int> rows[] = {{2002, 2001}, {2102, 2101}};
  std::multiset<std::pair<int, int>> expected;
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(results[i].exit_code, 0) << results[i].out << results[i].err;
    if (results[i].out.find(refused) == std::string::npos) expected.insert(rows[i]);
  }
  ASSERT_FALSE(expected.empty()) << "both were refused";
  std::multiset<std::pair<int, int>> counted;
  for (int index = 0; index < static_cast<int>(expected.size()); ++index) {
    Workbook book = first.Saved(index);
    std::map<std::string, int> perSheet;
    for (const auto& [at, cell] : book.cells)
      if (at.find("!A") != std::string::npos && !cell.comment.empty()) ++perSheet[at.substr(0, at.find('!'))];
    counted.insert({perSheet["Door"], perSheet["Window"]});
    EXPECT_EQ(perSheet.size(), 2u) << "sheets with rows: one per block name";
  }
  EXPECT_EQ(counted, expected);
  const std::string books = first.Sbsheet({"books"}).out;
  EXPECT_EQ(static_cast<std::size_t>(std::count(books.begin(), books.end(), '\n')), expected.size()) << books;
}
