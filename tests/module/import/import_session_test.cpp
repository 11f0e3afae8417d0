// The import as a person runs it: a workbook in the export's layout open in
// the spreadsheet server, cells edited with "sbsheet set", "sbond" then
// "Import" and SAVE in sbcad -b, the saved drawing read back with ezdxf.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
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

fs::path Here() { return sb::test::SourceDir() / "tests/module/import"; }

struct Reference {
  double x = 0, y = 0, z = 0, rotation = 0, sx = 0, sy = 0, sz = 0;
  std::string layer;
  std::map<std::string, std::string> texts;
  std::map<std::string, std::vector<double>> places;
};

struct Drawing {
  std::map<std::string, Reference> refs;        // by handle
  std::map<std::string, std::string> lineLayer;  // by handle
};

using Settings = sb::test::SettingValues;

const char* kHeader =
    "cell A1 Block name\ncell B1 TAG1\ncell C1 TAG2\ncell D1 X // Sheetbond:X\ncell E1 Y // Sheetbond:Y\n"
    "cell F1 Z // Sheetbond:Z\ncell G1 Rotation // Sheetbond:Rotation\ncell H1 Scale X // Sheetbond:ScaleX\n"
    "cell I1 Scale Y // Sheetbond:ScaleY\ncell J1 Scale Z // Sheetbond:ScaleZ\ncell K1 Layer // Sheetbond:Layer\n";

class ImportSession {
 public:
  ImportSession() {
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    MakeDrawing("plan.dxf");
  }

  // The drawing the session runs on, made anew: the same handles each time,
  // another identity and file.
  void MakeDrawing(const std::string& name) {
    drawing_ = dir_.path() / name;
    auto made = RunProgram(sb::test::SystemPython(), {(Here() / "make_drawing.py").string(), drawing_.string()});
    EXPECT_EQ(made.exit_code, 0) << made.err;
    std::istringstream lines(made.out);
    for (std::string name, handle; lines >> name >> handle;) handles_[name] = handle;
  }
  ~ImportSession() {
    server_.reset();
    CoUninitialize();
  }

  const std::string& H(const std::string& name) { return handles_[name]; }

  void Use(const Settings& settings, const Settings& exportSettings = {}) {
    // The import group is read only when the Export key is there too.
    sb::test::WriteSettingsHive(home_, {{"Export", exportSettings}, {"Import", settings}});
  }

  void StartServer() {
    ASSERT_EQ(RunProgram(BuildBin() / "sbsheet", {"register"}).exit_code, 0);
    server_ = std::make_unique<sb::test::ServerProcess>();
    ASSERT_TRUE(server_->started());
  }

  // Writes the workbook described (see make_workbook.py) and opens it;
  // `bigText`: the text "BIG" becomes that many characters, more than the
  // writer would put in a cell.
  void Open(const std::string& description, std::size_t bigText = 0) {
    fs::path book = dir_.path() / "rows.xlsx";
    auto made = RunProgram(sb::test::SystemPython(), {(Here() / "make_workbook.py").string(), book.string()},
                           description);
    ASSERT_EQ(made.exit_code, 0) << made.err;
    if (bigText) {
      auto grown = RunProgram(
          sb::test::SystemPython(),
          {"-c",
           "import sys, zipfile\nparts = {}\nwith zipfile.ZipFile(sys.argv[1]) as z:\n"
           "    for n in z.namelist(): parts[n] = z.read(n)\n"
           "big = b'>' + b'x' * int(sys.argv[2]) + b'<'\n"
           "parts = {n: b.replace(b'>BIG<', big) if n.startswith('xl/') else b for n, b in parts.items()}\n"
           "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
           "    for n, b in parts.items(): z.writestr(n, b)\n",
           book.string(), std::to_string(bigText)});
      ASSERT_EQ(grown.exit_code, 0) << grown.err;
    }
    auto opened = sb::test::RunSbsheet({"open", book.string()});
    ASSERT_EQ(opened.exit_code, 0) << opened.err;
    book_ = opened.out.substr(0, opened.out.find('\n'));
  }

  // Runs the script's lines in sbcad on the drawing, which is not saved.
  sb::test::ProgramResult Run(const std::string& script) {
    return sb::test::RunHostScript(dir_.path(), script, {drawing_.string()}, std::chrono::seconds(90));
  }

  // Takes the first open workbook (one an export made) as the one edited.
  void UseOpenWorkbook() {
    auto books = sb::test::RunSbsheet({"books"});
    ASSERT_EQ(books.exit_code, 0) << books.err;
    book_ = books.out.substr(0, books.out.find('\n'));
    ASSERT_FALSE(book_.empty());
  }

  // The first sheet of that workbook.
  std::string FirstSheet() {
    auto sheets = sb::test::RunSbsheet({"sheets", book_});
    EXPECT_EQ(sheets.exit_code, 0) << sheets.err;
    return sheets.out.substr(0, sheets.out.find('\n'));
  }

  // The comment on a cell, as "sbsheet get" shows it.
  std::string CommentOf(const std::string& sheet, const std::string& cell) {
    auto got = sb::test::RunSbsheet({"get", book_, sheet, cell});
    EXPECT_EQ(got.exit_code, 0) << got.err;
    const std::string key = "comment: ";
    std::size_t at = got.out.find(key);
    if (at == std::string::npos) return "";
    at += key.size();
    return got.out.substr(at, got.out.find('\n', at) - at);
  }

  // A cell typed as a person types it.
  void Set(const std::string& sheet, const std::string& cell, const std::string& text) {
    auto r = sb::test::RunSbsheet({"set", book_, sheet, cell, text});
    ASSERT_EQ(r.exit_code, 0) << r.err;
  }

  // "sbond" "Import", then the drawing saved and read back (`listing`: as
  // read_drawing.py prints it). `module`: a build of the module to load in
  // place of the product's.
  fs::path Saved() const { return dir_.path() / "saved.dxf"; }

  Drawing Import(std::string* output = nullptr, const std::string& module = "", std::string* listing = nullptr) {
    fs::path saved = Saved();
    std::vector<std::string> args;
    if (!module.empty()) args = {"--no-startup", "--load", (BuildBin() / module).string()};
    args.push_back(drawing_.string());
    auto r = sb::test::RunHostScript(dir_.path(), "sbond\nImport\nSAVE\n" + saved.string() + "\n", args,
                                   std::chrono::seconds(90));
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    if (output) *output = r.out;
    auto read = RunProgram(sb::test::SystemPython(), {(Here() / "read_drawing.py").string(), saved.string()});
    EXPECT_EQ(read.exit_code, 0) << read.err << r.out;
    if (listing) *listing = read.out;
    Drawing d;
    std::istringstream lines(read.out);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream f(line);
      std::string kind, handle;
      f >> kind >> handle;
      if (kind == "ref") {
        Reference& ref = d.refs[handle];
        f >> ref.x >> ref.y >> ref.z >> ref.rotation >> ref.sx >> ref.sy >> ref.sz >> ref.layer;
      } else if (kind == "att") {
        std::string tag, text;
        f >> tag;
        std::getline(f, text, '[');
        std::getline(f, text, ']');
        double x, y, z;
        f >> x >> y >> z;
        d.refs[handle].texts[tag] = text;
        d.refs[handle].places[tag] = {x, y, z};
      } else if (kind == "line") {
        f >> d.lineLayer[handle];
      }
    }
    return d;
  }

 private:
  sb::test::TempHome home_;
  sb::test::TempDir dir_;
  fs::path drawing_;
  std::string book_;
  std::map<std::string, std::string> handles_;
  std::unique_ptr<sb::test::ServerProcess> server_;
};

// A data row in the default layout: the handle comment on column 1.
std::string Row(int row, const std::string& handle, const std::vector<std::string>& cells) {
  std::string out = "cell A" + std::to_string(row) + " Window // " + handle + "\n";
  for (size_t i = 0; i < cells.size(); ++i)
    if (!cells[i].empty())
      out += "cell " + std::string(1, char('B' + i)) + std::to_string(row) + " " + cells[i] + "\n";
  return out;
}

// No message box was shown (a batch run prints each as "[caption] text").
bool NoBoxes(const std::string& out) { return out.find("\n[") == std::string::npos; }

void ExpectPlace(const std::vector<double>& p, double x, double y, double z) {
  ASSERT_EQ(p.size(), 3u);
  EXPECT_NEAR(p[0], x, 1e-6);
  EXPECT_NEAR(p[1], y, 1e-6);
  EXPECT_NEAR(p[2], z, 1e-6);
}

const std::vector<std::string> kW1 = {"W1-1", "W1-2", "10", "20", "0", "0", "1", "1", "1", "0"};
const std::vector<std::string> kW2 = {"W2-1", "W2-2", "30", "40", "0", "0", "1", "1", "1", "0"};

}  // namespace

TEST(Import, DefaultsChangeOnlyAttributeTexts) {
  ImportSession s;
  s.StartServer();
  s.Open("sheet Blocks\n" + std::string(kHeader) + Row(2, s.H("W1"), kW1) + Row(3, s.H("W2"), kW2));
  s.Set("Blocks", "B2", "edited");
  s.Set("Blocks", "D2", "99");
  s.Set("Blocks", "C3", "");
  Drawing d = s.Import();
  const Reference& w1 = d.refs[s.H("W1")];
  EXPECT_EQ(w1.texts.at("TAG1"), "edited");
  EXPECT_EQ(w1.texts.at("TAG2"), "W1-2");
  EXPECT_NEAR(w1.x, 10, 1e-9);
  const Reference& w2 = d.refs[s.H("W2")];
  EXPECT_EQ(w2.texts.at("TAG1"), "W2-1");
  EXPECT_EQ(w2.texts.at("TAG2"), "");  // an empty cell empties the attribute
}

TEST(Import, PropertiesWhenNotIgnored) {
  ImportSession s;
  s.Use({{"IgnoreProps", 0}});
  s.StartServer();
  // Two sections: the second header row has no Z column, so its row does
  // not move; its rotation is a number, the first row's a text.
  s.Open("sheet Blocks\n" + std::string(kHeader) +
         Row(2, s.H("W1"), {"W1-1", "W1-2", "5", "6", "7", "90", "2", "2", "2", "Doors"}) +
         Row(3, "FFFFF", {"gone", "gone", "1", "1", "1", "0", "1", "1", "1", "Doors"}) +
         "cell A5 Block name\ncell B5 tag1\ncell C5 X // Sheetbond:X\ncell D5 Y // Sheetbond:Y\n"
         "cell E5 Rotation // Sheetbond:Rotation\n"
         "cell A6 Window // " + s.H("W2") + "\ncell B6 lower\ncell C6 1\ncell D6 2\nnumber E6 90\n");
  std::string out;
  Drawing d = s.Import(&out);
  const double halfPi = std::acos(-1.0) / 2;
  const Reference& w1 = d.refs[s.H("W1")];
  EXPECT_NEAR(w1.x, 5, 1e-9);
  EXPECT_NEAR(w1.y, 6, 1e-9);
  EXPECT_NEAR(w1.z, 7, 1e-9);
  EXPECT_NEAR(w1.rotation, halfPi, 1e-6);
  EXPECT_NEAR(w1.sx, 2, 1e-9);
  EXPECT_NEAR(w1.sy, 2, 1e-9);
  EXPECT_NEAR(w1.sz, 2, 1e-9);
  EXPECT_EQ(w1.layer, "Doors");
  // TAG1's definition sits at (1, 0): scaled by 2 and turned by 90 degrees.
  ExpectPlace(w1.places.at("TAG1"), 5, 8, 7);
  ExpectPlace(w1.places.at("TAG2"), 3, 6, 7);
  EXPECT_EQ(w1.texts.at("TAG1"), "W1-1");

  const Reference& w2 = d.refs[s.H("W2")];
  EXPECT_NEAR(w2.x, 30, 1e-9);
  EXPECT_NEAR(w2.y, 40, 1e-9);
  EXPECT_NEAR(w2.rotation, halfPi, 1e-6);
  EXPECT_EQ(w2.texts.at("TAG1"), "lower");  // header tag1 updates TAG1
  EXPECT_EQ(w2.layer, "0");
  // A handle of no reference changes nothing and shows nothing.
  EXPECT_TRUE(NoBoxes(out)) << out;
}

// Scale cells of 1e200 are numbers, but attributes scaled by them are not:
// the reference takes the scale, its attributes keep their place, and the
// saved drawing holds no infinity and reads back.
TEST(Import, AScaleAtTheLimitsOfNumbersSavesADrawingThatReadsBack) {
  ImportSession s;
  s.Use({{"IgnoreProps", 0}});
  s.StartServer();
  s.Open("sheet Blocks\n" + std::string(kHeader) +
         Row(2, s.H("W1"), {"W1-1", "W1-2", "10", "20", "0", "0", "1e200", "1e200", "1e200", "0"}));
  std::string out;
  Drawing d = s.Import(&out);
  const Reference& w1 = d.refs[s.H("W1")];
  EXPECT_DOUBLE_EQ(w1.sx, 1e200);
  ExpectPlace(w1.places.at("TAG1"), 11, 20, 0);  // where it was: TAG1's definition at (1, 0)
  const std::string saved = sb::test::ReadFile(s.Saved());
  for (const char* bad : {"\ninf", "\n-inf", "\nnan", "\n-nan"}) EXPECT_EQ(saved.find(bad), std::string::npos) << bad;
  auto audit = RunProgram(BuildBin() / "sbdxf", {"dump", s.Saved().string()});
  EXPECT_EQ(audit.exit_code, 0) << audit.out << audit.err;
}

// A cell text too long to come back from the spreadsheet in one call is
// left out alone: the rest of its row and the rows after it are applied,
// and the import's result names the cell.
TEST(Import, ACellTooLongToReadIsLeftOutAndTheImportGoesOn) {
  ImportSession s;
  s.StartServer();
  s.Open("sheet Blocks\n" + std::string(kHeader) + Row(2, s.H("W1"), {"BIG", "W1 after"}) +
             Row(3, s.H("W2"), {"W2 after"}),
         17u << 20);
  std::string out;
  Drawing d = s.Import(&out);
  const Reference& w1 = d.refs[s.H("W1")];
  EXPECT_EQ(w1.texts.at("TAG1"), "W1-1");  // as it was
  EXPECT_EQ(w1.texts.at("TAG2"), "W1 after");
  EXPECT_EQ(d.refs[s.H("W2")].texts.at("TAG1"), "W2 after");
  EXPECT_NE(out.find("Left out 1 cell holding more text than can be read from the spreadsheet at once: Blocks!B2.\n"),
            std::string::npos)
      << out;
}

TEST(Import, BatchedReadingGivesTheDrawingOfCellByCellReading) {
  ImportSession s;
  s.Use({{"IgnoreProps", 0}});
  s.StartServer();
  // Rows in two sections, a header switch, a row without its last cells,
  // empty rotation cells, a handle of nothing, a row past the header's second
  // empty cell; a reference moved to another layer and then, on the layer it
  // is on now, moved, scaled and turned again.
  s.Open("sheet Blocks\n" + std::string(kHeader) +
         Row(2, s.H("W1"), {"b1", "", "5", "6", "7", "90", "2", "2", "2", "Doors"}) +
         Row(3, "FFFFF", {"gone"}) + Row(4, s.H("W2"), {"b2", "c2", "1", "2"}) +
         Row(5, s.H("W1"), {"b1 again", "", "8", "9", "10", "30", "3", "3", "3", "Doors"}) +
         "cell A6 Block name\ncell B6 tag2\ncell D6 Rotation // Sheetbond:Rotation\ncell G6 TAG1\n" +
         "cell A7 Window // " + s.H("W2") + "\ncell B7 x\ncell C7 y\ncell G7 z\n");
  std::string batched, cellByCell, out;
  Drawing d = s.Import(&out, "sbond17.arx", &batched);
  // W2's rotation cells are empty: it keeps its rotation, and does not take
  // W1's, turned again.
  EXPECT_NEAR(d.refs[s.H("W1")].rotation, std::acos(-1.0) / 6, 1e-6);
  EXPECT_NEAR(d.refs[s.H("W2")].rotation, 0, 1e-9);
  s.Import(&out, "sbond17i.arx", &cellByCell);
  EXPECT_EQ(batched, cellByCell);
  EXPECT_NE(batched.find("[x]"), std::string::npos) << batched;  // the import did change the drawing
}

TEST(Import, AWorkbookTheExportWroteEditedInTheSpreadsheet) {
  ImportSession s;
  // The export into the active worksheet of a new workbook, from row 1 with
  // its header; the import with its properties.
  s.Use({{"IgnoreProps", 0}}, {{"WorkbookSettings", 0}, {"WorksheetSettings", 1}, {"AddHeader", 1}});
  s.StartServer();
  auto exported = s.Run("sbond\nExport2\nWindow\n");
  ASSERT_EQ(exported.exit_code, 0) << exported.out << exported.err;
  s.UseOpenWorkbook();
  const std::string sheet = s.FirstSheet();
  // Rows 2 and 3 hold the two references, in the drawing's order.
  ASSERT_EQ(s.CommentOf(sheet, "A2"), s.H("W1"));
  ASSERT_EQ(s.CommentOf(sheet, "A3"), s.H("W2"));
  s.Set(sheet, "B2", "typed over");
  s.Set(sheet, "G2", "90");   // rotation
  s.Set(sheet, "D3", "35");   // X
  s.Set(sheet, "H3", "2");    // scale X, Y and Z
  s.Set(sheet, "I3", "2");
  s.Set(sheet, "J3", "2");
  s.Set(sheet, "K3", "Doors");
  std::string out;
  Drawing d = s.Import(&out);
  EXPECT_TRUE(NoBoxes(out)) << out;

  const Reference& w1 = d.refs[s.H("W1")];
  EXPECT_EQ(w1.texts.at("TAG1"), "typed over");
  EXPECT_EQ(w1.texts.at("TAG2"), "W1-2");
  EXPECT_NEAR(w1.rotation, std::acos(-1.0) / 2, 1e-6);
  ExpectPlace({w1.x, w1.y, w1.z}, 10, 20, 0);  // the exported texts of its place, read back
  ExpectPlace(w1.places.at("TAG1"), 10, 21, 0);  // TAG1's definition at (1, 0), turned
  EXPECT_EQ(w1.layer, "0");

  const Reference& w2 = d.refs[s.H("W2")];
  ExpectPlace({w2.x, w2.y, w2.z}, 35, 40, 0);
  EXPECT_NEAR(w2.sx, 2, 1e-9);
  EXPECT_NEAR(w2.sy, 2, 1e-9);
  EXPECT_NEAR(w2.sz, 2, 1e-9);
  EXPECT_NEAR(w2.rotation, 0, 1e-9);
  ExpectPlace(w2.places.at("TAG2"), 35, 42, 0);  // TAG2's definition at (0, 1), scaled
  EXPECT_EQ(w2.layer, "Doors");
  EXPECT_EQ(w2.texts.at("TAG1"), "W2-1");
}

TEST(Import, AWorkbookOfAnotherDrawingThatSharesItsHandlesChangesNothing) {
  ImportSession s;
  s.Use({{"IgnoreProps", 0}}, {{"WorkbookSettings", 0}, {"WorksheetSettings", 1}, {"AddHeader", 1}});
  s.StartServer();
  auto exported = s.Run("sbond\nExport2\nWindow\n");
  ASSERT_EQ(exported.exit_code, 0) << exported.out << exported.err;
  s.UseOpenWorkbook();
  const std::string sheet = s.FirstSheet();
  s.Set(sheet, "B2", "typed over");
  s.Set(sheet, "D3", "35");
  const std::string w1 = s.H("W1");
  s.MakeDrawing("other.dxf");
  ASSERT_EQ(s.H("W1"), w1);  // the same handle names a reference there too
  std::string out;
  Drawing d = s.Import(&out);
  EXPECT_NE(out.find("exported from another drawing"), std::string::npos) << out;
  EXPECT_NE(out.find("plan.dxf"), std::string::npos) << out;
  EXPECT_EQ(d.refs[s.H("W1")].texts.at("TAG1"), "W1-1");
  EXPECT_NEAR(d.refs[s.H("W2")].x, 30, 1e-9);
}

TEST(Import, EveryWorksheetWithImportSettingsOne) {
  ImportSession s;
  s.Use({{"ImportSettings", 1}});
  s.StartServer();
  s.Open("sheet One\n" + std::string(kHeader) + Row(2, s.H("W1"), {"one"}) +
         "sheet Two\n" + kHeader + Row(2, s.H("W2"), {"two"}) +
         "sheet Three\n" + kHeader + Row(2, s.H("W1"), {"one", "three"}));
  Drawing d = s.Import();
  EXPECT_EQ(d.refs[s.H("W1")].texts.at("TAG1"), "one");
  EXPECT_EQ(d.refs[s.H("W2")].texts.at("TAG1"), "two");
  EXPECT_EQ(d.refs[s.H("W1")].texts.at("TAG2"), "three");
}

TEST(Import, RowsWithoutHandleAndEmptyHeaderCellsEndTheReading) {
  ImportSession s;
  s.StartServer();
  // Header: TAG1, then two empty header cells, then TAG2 - not read.
  s.Open("sheet Blocks\ncell A1 Block name\ncell B1 TAG1\ncell E1 TAG2\n" +
         Row(100, s.H("W2"), {"read", "", "", "not read"}) + Row(700, s.H("W1"), {"too far"}));
  Drawing d = s.Import();
  EXPECT_EQ(d.refs[s.H("W2")].texts.at("TAG1"), "read");
  EXPECT_EQ(d.refs[s.H("W2")].texts.at("TAG2"), "W2-2");
  // Rows 2 to 99 and 101 to 503 hold no handle: the 501st of them ends the sheet.
  EXPECT_EQ(d.refs[s.H("W1")].texts.at("TAG1"), "W1-1");
}

TEST(Import, AnErrorValueInALayerCellEndsTheImportAndKeepsEarlierRows) {
  ImportSession s;
  s.Use({{"IgnoreProps", 0}});
  s.StartServer();
  s.Open("sheet Blocks\n" + std::string(kHeader) + Row(2, s.H("W1"), kW1) + Row(3, s.H("W2"), kW2) +
         Row(4, s.H("W1"), {"after"}));
  s.Set("Blocks", "B2", "kept");
  s.Set("Blocks", "B3", "not applied");
  s.Set("Blocks", "K3", "#N/A");
  std::string out;
  Drawing d = s.Import(&out);
  EXPECT_NE(out.find("COM error!"), std::string::npos) << out;
  EXPECT_EQ(d.refs[s.H("W1")].texts.at("TAG1"), "kept");
  EXPECT_EQ(d.refs[s.H("W2")].texts.at("TAG1"), "W2-1");
}

TEST(Import, NoRunningSpreadsheetEndsWithALineSayingSo) {
  ImportSession s;
  std::string out;
  Drawing d = s.Import(&out);
  EXPECT_TRUE(NoBoxes(out)) << out;
  EXPECT_NE(out.find("\nNo spreadsheet application is running; nothing is imported.\n"), std::string::npos) << out;
  EXPECT_EQ(d.refs[s.H("W1")].texts.at("TAG1"), "W1-1");
}

// Property cells no conversion reads are counted as refused; a cell left
// empty or as exported is no refusal.
TEST(Import, TheResultLineCountsTheRowsAppliedThoseThatNameNoReferenceAndRefusedCells) {
  ImportSession s;
  s.Use({{"IgnoreProps", 0}});
  s.StartServer();
  s.Open("sheet Blocks\n" + std::string(kHeader) + Row(2, s.H("W1"), {"one", "", "abc", "", "", "abc"}) +
         Row(3, "FFFF0", {"lost", "", "abc"}) + Row(4, s.H("W2"), {"two", "", "", "41"}));
  std::string out;
  Drawing d = s.Import(&out);
  EXPECT_NE(out.find("\nImported 2 rows into the drawing; 1 row names no reference of this drawing; "
                     "2 cells hold no value the drawing reads.\n"),
            std::string::npos)
      << out;
  const Reference& w1 = d.refs[s.H("W1")];
  EXPECT_EQ(w1.texts.at("TAG1"), "one");
  EXPECT_NEAR(w1.x, 10, 1e-9);
  EXPECT_NEAR(w1.rotation, 0, 1e-9);
  EXPECT_EQ(d.refs[s.H("W2")].texts.at("TAG1"), "two");
  EXPECT_NEAR(d.refs[s.H("W2")].y, 41, 1e-9);
}
