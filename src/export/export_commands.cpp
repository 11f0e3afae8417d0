#include "export/export_commands.h"

#include <algorithm>

#include "app/host/host_api.h"
#include "drawing/block_catalogue.h"
#include "drawing/block_references.h"
#include "excel/excel_app.h"
#include "export/current_row.h"
#include "export/export_report.h"
#include "export/export_rows.h"
#include "export/link_switch.h"
#include "export/worksheet_writer.h"
#include "res/ids.h"
#include "res/res_string.h"
#include "res/resource_scope.h"
#include "settings/settings_registry.h"

namespace {

constexpr unsigned kAnswerLength = 133;  // 132 characters and the terminator

// Pieces between commas, taken as typed (blanks belong to the piece), kept
// when the catalogue knows them.
std::vector<std::wstring> TypedNames(const std::wstring& answer, const BlockCatalogue& catalogue) {
  std::vector<std::wstring> names;
  std::size_t start = 0;
  while (true) {
    std::size_t comma = answer.find(L',', start);
    std::wstring piece = answer.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start);
    if (!piece.empty() && ContainsBlockName(catalogue, piece)) names.push_back(piece);
    else if (!piece.empty()) ReportUnknownBlockName(piece);
    if (comma == std::wstring::npos) break;
    start = comma + 1;
  }
  return names;
}

// Switches the live link on again at the end of its scope, on every way
// out, when it was on at the start: an export that types its names leaves
// the link as it found it.
class LinkRestorer {
 public:
  LinkRestorer() : m_wasOn(ExportLinkSwitch().IsLiveLinkOn()) {}
  ~LinkRestorer() {
    if (!m_wasOn || ExportLinkSwitch().IsLiveLinkOn()) return;
    try {
      (void)ExportLinkSwitch().ConnectLiveLink();
    } catch (...) {
      // Without a spreadsheet to follow the link stays off, as Connect leaves it.
    }
  }
  LinkRestorer(const LinkRestorer&) = delete;
  LinkRestorer& operator=(const LinkRestorer&) = delete;

 private:
  bool m_wasOn;
};

}  // namespace

bool ExportChosenNames(const std::vector<std::wstring>& names, const TransferSettings& settings,
                       WorksheetWriting writing) {
  ExportLinkSwitch().DisconnectLiveLink();

  ExcelAppPtr app;
  if (FAILED(AttachExcel(kExcelProgId, app)) && (ReportStartingSpreadsheet(), FAILED(StartExcel(kExcelProgId, app)))) {
    std::wstring text = theResString.LoadResourceString(ids::strings::kProblem);
    std::wstring caption = theResString.LoadResourceString(ids::strings::kNoSpreadsheet);
    (void)MessageBoxW(adsw_acadMainWnd(), text.c_str(), caption.c_str(), MB_ICONERROR);
    return false;
  }
  app.PutVisible(true);

  WorkbookPtr book;
  if (settings.WorkbookSettings == 1) book = app.GetActiveWorkbook();
  if (!book) book = app.GetWorkbooks().Add();
  book.Activate();

  if (settings.WorksheetSettings == 1)
    CurrentRow = settings.FindNextBlankLine ? FindNextBlankRow(book) : settings.ExportStartRow;

  ExportTally tally;
  const _bstr_t bookName = book.GetName();
  tally.workbook = static_cast<const wchar_t*>(bookName) ? static_cast<const wchar_t*>(bookName) : L"";
  tally.layerFilterOn = LayerFilterState.Enabled;
  tally.filterLayers = LayerFilterState.Layers;
  // One hold on the spreadsheet for every row of the export.
  SheetWriter writer(std::move(app), writing);
  for (const std::wstring& name : names) {
    if (settings.WorksheetSettings == 0) CurrentRow = 1;
    const long written = ExportBlockReferences(name, settings, writer);
    if (written == 0) continue;
    tally.references += written;
    ++tally.blocks;
    std::wstring sheet = writer.SheetName();
    if (std::find(tally.sheets.begin(), tally.sheets.end(), sheet) == tally.sheets.end()) tally.sheets.push_back(sheet);
  }
  writer.Flush();
  ReportExport(tally);
  return true;
}

bool ExportNamedBlocks() { return ExportNamedBlocksWriting(WorksheetWriting::Blocks); }

bool ExportNamedBlocksWriting(WorksheetWriting writing) {
  const LinkRestorer link;
  SelectedReferenceIds.removeAll();
  ResourceScope resources;
  TransferSettings settings;
  LoadTransferSettings(settings);

  BlockCatalogue catalogue;
  if (!BuildBlockCatalogue(catalogue)) return false;

  std::wstring prompt = theResString.LoadResourceString(ids::strings::kNamesPrompt);
  ACHAR answer[kAnswerLength] = {};
  if (acedGetString(1, prompt.c_str(), answer, kAnswerLength) != RTNORM) return false;

  std::vector<std::wstring> names;
  if (answer[0] == L'\0') {
    for (const auto& [name, hasAttributes] : catalogue) names.push_back(name);
  } else {
    names = TypedNames(answer, catalogue);
  }
  return ExportChosenNames(names, settings, writing);
}
