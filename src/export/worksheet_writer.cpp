#include "export/worksheet_writer.h"

#include <cstdio>

#include "base/text.h"
#include "excel/excel_app.h"
#include "export/current_row.h"

namespace {

constexpr LONG kLastSearchedRow = 65535;
constexpr LONG kLastSearchedColumn = 255;

// Adds the comment, or replaces the text of the one the cell has.
void SetComment(RangePtr& cell, const std::wstring& text) {
  _variant_t value(text.c_str());
  if (CommentPtr comment = cell.GetComment())
    (void)comment.Text(value);
  else
    (void)cell.AddComment(value);
}

bool IsEmptyText(const _variant_t& text) {
  if (text.vt == VT_EMPTY) return true;
  return text.vt == VT_BSTR && (text.bstrVal == nullptr || SysStringLen(text.bstrVal) == 0);
}

}  // namespace

void WriteRow(bool headerMode, const TransferSettings& settings, const RowTexts& cells, const RowTexts& keys) {
  ExcelAppPtr app;
  if (FAILED(AttachExcel(kExcelProgId, app))) return;
  WorksheetPtr sheet = app.GetActiveSheet();
  RangePtr grid = sheet.GetCells();

  std::size_t first = 0;
  if (headerMode) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (keys[i].empty()) continue;
      RangePtr cell = grid.GetItem(CurrentRow, static_cast<LONG>(i + 1));
      SetComment(cell, keys[i]);
    }
  } else if (!cells.empty()) {
    RangePtr cell = grid.GetItem(CurrentRow, 1);
    SetComment(cell, cells[0]);
    first = 1;
  }

  LONG column = 1;
  for (std::size_t i = first; i < cells.size(); ++i, ++column) {
    RangePtr cell = grid.GetItem(CurrentRow, column);
    if (settings.AsText) cell.PutNumberFormat(_variant_t(L"@"));
    cell.PutValue(_variant_t(cells[i].c_str()));
  }

  if (headerMode) {
    wchar_t address[32];
    std::swprintf(address, 32, L"A%d", static_cast<int>(CurrentRow));
    RangePtr row = sheet.GetRange(_variant_t(address), _variant_t(address)).GetEntireRow();
    row.GetFont().PutBold(true);
  }
  ++CurrentRow;
}

LONG FindNextBlankRow(WorkbookPtr& workbook) {
  WorksheetPtr sheet = workbook.GetActiveSheet();
  if (!sheet) return 1;
  RangePtr grid = sheet.GetCells();
  for (LONG row = 1; row <= kLastSearchedRow; ++row) {
    if (!IsEmptyText(grid.GetItem(row, 1).GetText())) continue;
    bool blank = true;
    for (LONG column = 1; column <= kLastSearchedColumn && blank; ++column)
      blank = IsEmptyText(grid.GetItem(row, column).GetText());
    if (blank) return row;
  }
  return 1;
}

WorksheetPtr AddBlockWorksheet(WorkbookPtr& workbook, const std::wstring& blockName) {
  WorksheetsPtr sheets = workbook.GetWorksheets();
  WorksheetPtr added = sheets.Add();
  bool taken = false;
  // The count is read again at every step, as sheets may come and go.
  for (LONG index = 1; index <= sheets.GetCount(); ++index) {
    WorksheetPtr sheet = sheets.GetItem(index);
    if (sheet && sb::EqualsNoCase(static_cast<const wchar_t*>(sheet.GetName()), blockName)) taken = true;
  }
  if (!taken) added.PutName(_bstr_t(blockName.c_str()));
  added.Activate();
  return added;
}

void AutoFitColumns() {
  ExcelAppPtr app;
  if (FAILED(AttachExcel(kExcelProgId, app))) return;
  app.GetActiveSheet().GetColumns().AutoFit();
}
