#include "export/worksheet_writer.h"

#include <cstdio>

#include "base/text.h"
#include "com/safearray.h"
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

// "A", ..., "Z", "AA", ... for columns from 1.
std::wstring ColumnLetters(LONG column) {
  std::wstring letters;
  for (; column > 0; column = (column - 1) / 26) letters.insert(letters.begin(), wchar_t(L'A' + (column - 1) % 26));
  return letters;
}

// One row of texts as a 1 x n block of string VARIANTs.
_variant_t RowBlock(const RowTexts& cells, std::size_t first) {
  SAFEARRAYBOUND bounds[2] = {{1, 1}, {static_cast<ULONG>(cells.size() - first), 1}};
  SAFEARRAY* block = SafeArrayCreate(VT_VARIANT, 2, bounds);
  if (!block) _com_issue_error(E_OUTOFMEMORY);
  _variant_t value;
  value.vt = VT_ARRAY | VT_VARIANT;
  value.parray = block;  // owned by `value` from here on
  for (std::size_t i = first; i < cells.size(); ++i) {
    LONG at[2] = {1, static_cast<LONG>(i - first + 1)};
    _variant_t text(cells[i].c_str());
    HRESULT hr = SafeArrayPutElement(block, at, &text);
    if (FAILED(hr)) _com_issue_error(hr);
  }
  return value;
}

// The texts from column 1 on: each cell formatted "@" first with AsText,
// then given its text, as a person typing it would.
void WriteTexts(WorksheetPtr& sheet, RangePtr& grid, const TransferSettings& settings, const RowTexts& cells,
                std::size_t first) {
  if (first >= cells.size()) return;
  if (ExportWritesCellByCell) {
    LONG column = 1;
    for (std::size_t i = first; i < cells.size(); ++i, ++column) {
      RangePtr cell = grid.GetItem(CurrentRow, column);
      if (settings.AsText) cell.PutNumberFormat(_variant_t(L"@"));
      cell.PutValue(_variant_t(cells[i].c_str()));
    }
    return;
  }
  // The same cells as one range: its format in one put, its texts in another.
  std::wstring row = std::to_wstring(CurrentRow);
  std::wstring last = ColumnLetters(static_cast<LONG>(cells.size() - first)) + row;
  RangePtr range = sheet.GetRange(_variant_t((L"A" + row).c_str()), _variant_t(last.c_str()));
  if (settings.AsText) range.PutNumberFormat(_variant_t(L"@"));
  range.PutValue(RowBlock(cells, first));
}

bool IsEmptyText(const _variant_t& text) {
  if (text.vt == VT_EMPTY) return true;
  return text.vt == VT_BSTR && (text.bstrVal == nullptr || SysStringLen(text.bstrVal) == 0);
}

}  // namespace

bool ExportWritesCellByCell = false;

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

  WriteTexts(sheet, grid, settings, cells, first);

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
