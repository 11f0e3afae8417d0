// The import inside the test program: the spreadsheet engine runs in this
// program's apartment, the drawings are made and compared with ezdxf. Round
// trips in every unit system, and how far down a worksheet the import reads.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/module_attach.h"
#include "app/host/host_api.h"
#include "base/text.h"
#include "cmd/cmdsbond.h"
#include "cad/dxf/dxf_file.h"
#include "com/apartment.h"
#include "com/com.h"
#include "com/running_object_table.h"
#include "excel/excel_app.h"
#include "export/export_commands.h"
#include "export/value_texts.h"
#include "export/worksheet_writer.h"
#include "import/worksheet_import.h"
#include "livelink/deferred_apply.h"
#include "livelink/app_event_handler.h"
#include "settings/settings_registry.h"
#include "sheet/engine/application.h"
#include "testsupport/dispatch_between.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_home.h"
#include "win/msgbox_sink.h"

namespace fs = std::filesystem;

namespace {

fs::path Here() { return sb::test::SourceDir() / "tests/module/import"; }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string f; in >> f;) fields.push_back(f);
  return fields;
}

// Each reference's dump_references.py line, split, by handle.
std::map<std::string, std::vector<std::string>> Dump(const fs::path& drawing) {
  auto r = sb::test::RunProgram(sb::test::SystemPython(), {(Here() / "dump_references.py").string(), drawing.string()});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::map<std::string, std::vector<std::string>> refs;
  for (const std::string& line : Lines(r.out)) {
    std::vector<std::string> f = Fields(line);
    refs[f[0]] = f;
  }
  return refs;
}

// Columns of the default layout: block name, A, B, X, Y, Z, rotation, scales, layer.
constexpr LONG kX = 4, kY = 5, kRotation = 7;
// Fields of a dump line.
constexpr std::size_t kFieldX = 1, kFieldRotation = 4, kFieldLayer = 8;

class InProcessImport : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    ASSERT_TRUE(AttachModule(nullptr));  // the resource strings
    boxes_ = std::make_shared<sb::win::HeadlessMessageBoxSink>();
    previousBoxes_ = sb::win::SetMessageBoxSink(boxes_);
    engine_ = sb::sheet::engine::CreateApplication();
    ASSERT_NE(engine_, nullptr);
    // The program id names the spreadsheet application to attach to.
    auto r = sb::test::RunProgram(sb::test::BuildBin() / "sbsheet", {"register"}, {}, std::chrono::seconds(30));
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    ASSERT_EQ(RegisterActiveObject(engine_, CLSID_ExcelApplication, ACTIVEOBJECT_STRONG, &running_), S_OK);
    ASSERT_EQ(AttachExcel(kExcelProgId, app_), S_OK);
    // Without them a test would go on with no drawing at all.
    for (const char* script : {"make_unit_drawing.py", "dump_references.py"})
      ASSERT_TRUE(fs::is_regular_file(Here() / script)) << "missing helper script " << (Here() / script);
  }
  void TearDown() override {
    app_.Release();
    acdbHostApplicationServices()->setWorkingDatabase(nullptr);
    if (running_) (void)RevokeActiveObject(running_, nullptr);
    if (engine_) engine_->Release();
    (void)sb::win::SetMessageBoxSink(previousBoxes_);
    DetachModule();
    CoUninitialize();
  }

  // Makes the test drawing in these units and makes it the working
  // database; the handles of its five references.
  std::vector<std::string> OpenDrawing(const fs::path& file, int lunits, int luprec, int aunits, int auprec,
                                       std::vector<std::string> options = {}) {
    std::vector<std::string> args = {(Here() / "make_unit_drawing.py").string(), file.string(),
                                     std::to_string(lunits), std::to_string(luprec), std::to_string(aunits),
                                     std::to_string(auprec)};
    args.insert(args.end(), options.begin(), options.end());
    auto made = sb::test::RunProgram(sb::test::SystemPython(), args);
    EXPECT_EQ(made.exit_code, 0) << made.err;
    ReadDrawing(file);
    return Lines(made.out);
  }

  // Makes the drawing of `file` the working database.
  void ReadDrawing(const fs::path& file) {
    sb::cad::dxf::ReadResult read = sb::cad::dxf::ReadDxfFile(file);
    EXPECT_TRUE(read.ok()) << (read ? std::string() : read.error().Describe());
    if (!read) return;
    acdbHostApplicationServices()->setWorkingDatabase(read->database.get());
    db_ = std::move(read->database);
  }

  sb::test::TempHome home_;
  sb::test::TempDir dir_;
  std::unique_ptr<AcDbDatabase> db_;
  std::shared_ptr<sb::win::HeadlessMessageBoxSink> boxes_;
  std::shared_ptr<sb::win::MessageBoxSink> previousBoxes_;
  IDispatch* engine_ = nullptr;
  DWORD running_ = 0;
  ExcelAppPtr app_;
};

double DistanceOf(const std::wstring& text) {
  ads_real v = 0;
  EXPECT_EQ(acdbDisToF(text.c_str(), -1, &v), RTNORM) << sb::ToUtf8(text);
  return v;
}

double AngleOf(const std::wstring& text) {
  ads_real v = 0;
  EXPECT_EQ(acdbAngToF(text.c_str(), -1, &v), RTNORM) << sb::ToUtf8(text);
  return v;
}

// The texts of the attributes of tag `tag` of the reference with `handle`,
// in the reference's order.
std::vector<std::string> AttributeTexts(const std::string& handle, const wchar_t* tag) {
  std::vector<std::string> texts;
  AcDbEntity* e = nullptr;
  if (!OpenEntityByHandle(sb::FromUtf8(handle).c_str(), AcDb::kForRead, e)) return texts;
  auto* ref = AcDbBlockReference::cast(e);
  for (AcDbObjectId id : ref->attributeIds()) {
    AcDbAttribute* att = nullptr;
    if (ref->openAttribute(att, id, AcDb::kForRead) != Acad::eOk) continue;
    if (std::wstring(att->tagConst()) == tag) texts.push_back(sb::ToUtf8(att->textStringConst()));
    (void)att->close();
  }
  (void)e->close();
  return texts;
}

// The text of attribute `tag`; "?" when there is none.
std::string AttributeText(const std::string& handle, const wchar_t* tag) {
  std::vector<std::string> texts = AttributeTexts(handle, tag);
  return texts.empty() ? "?" : texts.back();
}

}  // namespace

TEST_F(InProcessImport, NothingMovesThatNobodyMovedInEveryUnitSystemAndAnEditMovesOnlyItsOwnReference) {
  const double degree = std::acos(-1.0) / 180;
  for (int units = 0; units < 5; ++units) {
    for (int precision : {0, 4, 8}) {
      const int lunits = units + 1, aunits = units;
      const bool jtsk = precision == 4;
      SCOPED_TRACE("LUNITS " + std::to_string(lunits) + ", AUNITS " + std::to_string(aunits) + ", precision " +
                   std::to_string(precision) + (jtsk ? ", JTSK" : ""));
      const fs::path original = dir_.path() / "plan.dxf";
      const fs::path saved = dir_.path() / "saved.dxf";
      const std::vector<std::string> handles = OpenDrawing(original, lunits, precision, aunits, precision);
      ASSERT_EQ(handles.size(), 5u);

      TransferSettings settings;
      LoadTransferSettings(settings);
      settings.WorkbookSettings = 0;   // a new workbook
      settings.WorksheetSettings = 0;  // its own sheet: the header in row 1, the references from row 2 in order
      settings.JTSK = jtsk;
      settings.Import.IgnoreProps = false;
      ASSERT_TRUE(ExportChosenNames({L"Door"}, settings));
      WorksheetPtr sheet = app_.GetActiveSheet();
      RangePtr cells = sheet.GetCells();
      for (LONG row = 2; row <= 6; ++row)
        ASSERT_EQ(sb::ToUtf8(static_cast<const wchar_t*>(cells.GetItem(row, 1).GetComment().Text())),
                  handles[std::size_t(row - 2)]);

      std::map<std::string, std::vector<std::string>> before = Dump(original);
      // Edits as a person types them, in the drawing's units: the third
      // reference's X one unit further down (negative: JTSK shows it
      // positive), the first one's rotation 10 degrees on, the fourth one's
      // Y cleared (which leaves it where it is).
      const double x3 = std::stod(before[handles[2]][kFieldX]);
      const std::wstring typedX = CoordinateText(x3 - 1, jtsk);
      const double rotation1 = std::stod(before[handles[0]][kFieldRotation]) * degree;
      const std::wstring typedRotation = AngleText(rotation1 + 10 * degree);
      cells.GetItem(4, kX).PutValue(_variant_t(typedX.c_str()));
      cells.GetItem(2, kRotation).PutValue(_variant_t(typedRotation.c_str()));
      cells.GetItem(5, kY).PutValue(_variant_t());
      const double expectedX = (jtsk && x3 < 0 ? -1 : 1) * DistanceOf(typedX);
      const double expectedRotation = AngleOf(typedRotation);

      ImportWorksheet(sheet, settings);
      ASSERT_TRUE(sb::cad::dxf::SaveDxfFile(*db_, saved).ok());
      acdbHostApplicationServices()->setWorkingDatabase(nullptr);
      std::map<std::string, std::vector<std::string>> after = Dump(saved);
      EXPECT_TRUE(boxes_->Boxes().empty());

      ASSERT_EQ(after.size(), before.size());
      for (std::size_t i = 1; i < handles.size(); ++i) {
        if (i != 2) {
          EXPECT_EQ(after[handles[i]], before[handles[i]]) << "reference " << i + 1;
        }
      }
      // The edited references: only the edited value changed (their
      // attributes follow them to their new places).
      const std::vector<std::string>& moved = after[handles[2]];
      EXPECT_DOUBLE_EQ(std::stod(moved[kFieldX]), expectedX) << sb::ToUtf8(typedX);
      EXPECT_NE(moved[kFieldX], before[handles[2]][kFieldX]);
      for (std::size_t f = kFieldX + 1; f <= kFieldLayer; ++f) EXPECT_EQ(moved[f], before[handles[2]][f]) << f;
      const std::vector<std::string>& turned = after[handles[0]];
      EXPECT_NEAR(std::stod(turned[kFieldRotation]) * degree, expectedRotation, 1e-9)
          << sb::ToUtf8(typedRotation);
      for (std::size_t f = kFieldX; f <= kFieldLayer; ++f) {
        if (f != kFieldRotation) {
          EXPECT_EQ(turned[f], before[handles[0]][f]) << f;
        }
      }
    }
  }
}

TEST_F(InProcessImport, RowsAreReadPastRow65535AndOnlyConsecutiveRowsWithoutHandleEndTheSheet) {
  const std::vector<std::string> handles = OpenDrawing(dir_.path() / "plan.dxf", 2, 4, 0, 4);
  ASSERT_EQ(handles.size(), 5u);
  ExcelAppPtr app;
  ASSERT_EQ(AttachExcel(kExcelProgId, app), S_OK);
  WorksheetPtr sheet = app.GetWorkbooks().Add().GetActiveSheet();
  RangePtr cells = sheet.GetCells();
  cells.GetItem(1, 1).PutValue(_variant_t(L"Block name"));
  cells.GetItem(1, 2).PutValue(_variant_t(L"A"));
  // A data row every 400 rows, down past the rows of the older sheet size:
  // 399 rows without handle at a time never end the sheet, however many
  // such gaps there are.
  LONG last = 0;
  for (LONG row = 2, i = 0; row <= 66002; row += 400, ++i) {
    const std::string& handle = handles[std::size_t(i % 5)];
    (void)cells.GetItem(row, 1).AddComment(_variant_t(sb::FromUtf8(handle).c_str()));
    cells.GetItem(row, 2).PutValue(_variant_t(sb::FromUtf8("row " + std::to_string(row)).c_str()));
    last = row;
  }
  // 501 rows without handle after the last data row end the sheet.
  (void)cells.GetItem(last + 502, 1).AddComment(_variant_t(sb::FromUtf8(handles[0]).c_str()));
  cells.GetItem(last + 502, 2).PutValue(_variant_t(L"too far"));

  TransferSettings settings;
  LoadTransferSettings(settings);
  ImportWorksheet(sheet, settings);
  // The last five data rows, one per reference, rows 64402 to 66002.
  for (std::size_t i = 0; i < 5; ++i) {
    const LONG row = last - LONG(4 - i) * 400;
    EXPECT_EQ(AttributeText(handles[std::size_t((row - 2) / 400 % 5)], L"A"), "row " + std::to_string(row));
  }
}

TEST_F(InProcessImport, WithoutTheBlockNameColumnEachSectionIsReadUnderItsOwnHeader) {
  const fs::path original = dir_.path() / "plan.dxf", saved = dir_.path() / "saved.dxf";
  const std::vector<std::string> handles = OpenDrawing(original, 2, 4, 0, 4, {"--two-blocks"});
  ASSERT_EQ(handles.size(), 7u);
  TransferSettings settings;
  LoadTransferSettings(settings);
  settings.BlockNames = false;
  settings.WorkbookSettings = 0;
  settings.WorksheetSettings = 1;  // both blocks in the active worksheet, each under its header
  settings.AddHeader = true;
  settings.FindNextBlankLine = false;
  settings.ExportStartRow = 1;
  settings.Import.IgnoreProps = false;
  ASSERT_TRUE(ExportChosenNames({L"Door", L"Window"}, settings));
  WorksheetPtr sheet = app_.GetActiveSheet();
  RangePtr cells = sheet.GetCells();
  // Door: header in row 1, rows 2 to 6; Window's header (B, A, X ...) in row 7.
  ASSERT_EQ(sb::ToUtf8(static_cast<const wchar_t*>(_bstr_t(cells.GetItem(7, 1).GetText()))), "B");
  ASSERT_EQ(sb::ToUtf8(static_cast<const wchar_t*>(cells.GetItem(9, 1).GetComment().Text())), handles[6]);
  cells.GetItem(9, 2).PutValue(_variant_t(L"edited-A"));

  ImportWorksheet(sheet, settings);
  EXPECT_EQ(AttributeText(handles[6], L"A"), "edited-A");
  EXPECT_EQ(AttributeText(handles[6], L"B"), "wb1");
  ASSERT_TRUE(sb::cad::dxf::SaveDxfFile(*db_, saved).ok());
  acdbHostApplicationServices()->setWorkingDatabase(nullptr);
  std::map<std::string, std::vector<std::string>> before = Dump(original), after = Dump(saved);
  // Nothing else changed: no reference of the second section moved.
  std::vector<std::string>& edited = before[handles[6]];
  for (std::size_t f = 0; f + 1 < edited.size(); ++f)
    if (edited[f] == "A") edited[f + 1] = "edited-A";
  EXPECT_EQ(after, before);
}

TEST_F(InProcessImport, ARepeatedTagHasAColumnForEachOfItsAttributesBothWays) {
  const std::vector<std::string> handles = OpenDrawing(dir_.path() / "plan.dxf", 2, 4, 0, 4, {"--repeated-tag"});
  ASSERT_EQ(handles.size(), 6u);
  const std::string& pair = handles[5];
  TransferSettings settings;
  LoadTransferSettings(settings);
  settings.WorkbookSettings = 0;
  settings.WorksheetSettings = 0;
  ASSERT_TRUE(ExportChosenNames({L"Pair"}, settings));
  WorksheetPtr sheet = app_.GetActiveSheet();
  RangePtr cells = sheet.GetCells();
  auto text = [&](LONG row, LONG column) {
    return sb::ToUtf8(static_cast<const wchar_t*>(_bstr_t(cells.GetItem(row, column).GetText())));
  };
  EXPECT_EQ(text(1, 2), "NO");
  EXPECT_EQ(text(1, 3), "NO");
  EXPECT_EQ(text(2, 2), "first");
  EXPECT_EQ(text(2, 3), "second");

  // The import: each column to its own attribute.
  ImportWorksheet(sheet, settings);
  EXPECT_EQ(AttributeTexts(pair, L"NO"), (std::vector<std::string>{"first", "second"}));
  cells.GetItem(2, 3).PutValue(_variant_t(L"second edited"));
  ImportWorksheet(sheet, settings);
  EXPECT_EQ(AttributeTexts(pair, L"NO"), (std::vector<std::string>{"first", "second edited"}));

  // The live link: the edited column's own attribute.
  cells.GetItem(2, 2).PutValue(_variant_t(L"first edited"));
  const _bstr_t book = app_.GetActiveWorkbook().GetName(), name = sheet.GetName();
  EXPECT_TRUE(ApplyChange(MakeChangeInfo(2, 2, name, book)));
  EXPECT_EQ(AttributeTexts(pair, L"NO"), (std::vector<std::string>{"first edited", "second edited"}));
}

TEST_F(InProcessImport, RowsWrittenOverEarlierRowsKeepNoneOfTheirComments) {
  const fs::path original = dir_.path() / "plan.dxf", saved = dir_.path() / "saved.dxf";
  const std::vector<std::string> handles = OpenDrawing(original, 2, 4, 0, 4);
  TransferSettings settings;
  LoadTransferSettings(settings);
  settings.WorkbookSettings = 1;   // the same workbook twice
  settings.WorksheetSettings = 1;  // its active worksheet
  settings.AddHeader = true;
  settings.FindNextBlankLine = false;
  settings.ExportStartRow = 1;
  settings.Import.IgnoreProps = false;
  ASSERT_TRUE(ExportChosenNames({L"Door"}, settings));
  // A second export one row further down, with the prompts row: its header
  // lands on the first export's row 2, its prompts row on row 3, and the
  // rows that were headers (row 1 stays) and data are written over.
  settings.ExportStartRow = 2;
  settings.ExportAttPrompts = true;
  ASSERT_TRUE(ExportChosenNames({L"Door"}, settings));
  WorksheetPtr sheet = app_.GetActiveSheet();
  RangePtr cells = sheet.GetCells();
  EXPECT_FALSE(cells.GetItem(2, 1).GetComment());  // the header's first cell
  EXPECT_FALSE(cells.GetItem(3, 1).GetComment());  // the prompts row
  EXPECT_TRUE(cells.GetItem(2, 4).GetComment());   // the header's X key

  ImportWorksheet(sheet, settings);
  ASSERT_TRUE(sb::cad::dxf::SaveDxfFile(*db_, saved).ok());
  acdbHostApplicationServices()->setWorkingDatabase(nullptr);
  EXPECT_EQ(Dump(saved), Dump(original));
}

TEST_F(InProcessImport, RowsExportedFromAnotherDrawingChangeNothingInThisOne) {
  // Two drawings made alike: the same handles, each its own identity.
  const fs::path first = dir_.path() / "first.dxf", second = dir_.path() / "second.dxf";
  const std::vector<std::string> handles = OpenDrawing(first, 2, 4, 0, 4);
  TransferSettings settings;
  LoadTransferSettings(settings);
  settings.WorkbookSettings = 0;
  settings.WorksheetSettings = 0;
  ASSERT_TRUE(ExportChosenNames({L"Door"}, settings));
  WorksheetPtr sheet = app_.GetActiveSheet();
  RangePtr cells = sheet.GetCells();
  cells.GetItem(2, 2).PutValue(_variant_t(L"edited"));
  const _bstr_t book = app_.GetActiveWorkbook().GetName(), name = sheet.GetName();

  ASSERT_EQ(OpenDrawing(second, 2, 4, 0, 4), handles);
  ImportWorksheet(sheet, settings);
  EXPECT_FALSE(ApplyChange(MakeChangeInfo(2, 2, name, book)));
  EXPECT_EQ(AttributeText(handles[0], L"A"), "a0");
  const std::vector<sb::win::MessageBoxRecord> boxes = boxes_->Boxes();
  ASSERT_EQ(boxes.size(), 2u);  // the import's, then the live link's
  EXPECT_NE(boxes[0].text.find(L"another drawing"), std::wstring::npos) << sb::ToUtf8(boxes[0].text);

  // In the drawing they came from they apply.
  ReadDrawing(first);
  ImportWorksheet(sheet, settings);
  EXPECT_EQ(AttributeText(handles[0], L"A"), "edited");
}

TEST_F(InProcessImport, AnExportReadsEachSheetNameAFewTimesHoweverManySheetsItAdds) {
  constexpr int kBlocks = 60;
  OpenDrawing(dir_.path() / "plan.dxf", 2, 4, 0, 4, {"--many-blocks", std::to_string(kBlocks)});
  // Counts the reads of a name (Name, property get) on every object.
  auto reads = std::make_shared<int>(0);
  auto hook = std::make_shared<sb::test::DispatchBetween::Hook>(
      [reads](DISPID, DISPID id, WORD flags, EXCEPINFO*) -> std::optional<HRESULT> {
        if (id == 0x6E && (flags & DISPATCH_PROPERTYGET)) ++*reads;
        return std::nullopt;
      });
  IDispatch* counting = new sb::test::DispatchBetween(engine_, hook);
  counting->AddRef();
  ASSERT_EQ(RevokeActiveObject(running_, nullptr), S_OK);
  ASSERT_EQ(RegisterActiveObject(counting, CLSID_ExcelApplication, ACTIVEOBJECT_STRONG, &running_), S_OK);
  counting->Release();
  TransferSettings settings;
  LoadTransferSettings(settings);
  settings.WorkbookSettings = 0;
  settings.WorksheetSettings = 0;
  std::vector<std::wstring> names;
  for (int i = 0; i < kBlocks; ++i) names.push_back(sb::FromUtf8("M" + std::string(i < 10 ? "00" : "0") +
                                                                  std::to_string(i)));
  ASSERT_TRUE(ExportChosenNames(names, settings));
  // A few reads a sheet (the workbook's three once, each new sheet's own
  // name, the result line's): a walk over every sheet for every new one
  // would read 1,950.
  EXPECT_LE(*reads, 5 * kBlocks) << *reads;
  EXPECT_EQ(sb::ToUtf8(static_cast<const wchar_t*>(app_.GetActiveSheet().GetName())), "M059");
}

TEST_F(InProcessImport, TheNextBlankRowIsFoundPastRow65535) {
  ExcelAppPtr app;
  ASSERT_EQ(AttachExcel(kExcelProgId, app), S_OK);
  WorkbookPtr book = app.GetWorkbooks().Add();
  // Rows 1 to 65,600 hold a text in column A, as an export of that many
  // references leaves them.
  book.GetActiveSheet().GetRange(_variant_t(L"A1"), _variant_t(L"A65600")).PutValue(_variant_t(L"row"));
  EXPECT_EQ(FindNextBlankRow(book), 65601);
}
