#include "export/worksheet_writer.h"

#include <algorithm>
#include <cstdio>

#include "base/text.h"
#include "com/safearray.h"
#include "excel/com_report.h"
#include "excel/excel_app.h"
#include "excel/sheet_limits.h"
#include "export/current_row.h"

namespace {

// Every row the sheet has: the export writes rows past 65,535, and a search
// that stopped there would start the next export at row 1, over them.
constexpr LONG kLastSearchedRow = kSheetRows;
constexpr LONG kLastSearchedColumn = 255;
// A block of value rows is at most this many cells (one message of a few
// hundred kilobytes): large enough that the block's own calls vanish
// beside the rows' comments, small enough to hold in memory twice.
constexpr std::size_t kBlockCells = 1 << 14;

// Adds the comment, or replaces the text of the one the cell has.
void SetComment(RangePtr& cell, const std::wstring& text) {
  _variant_t value(text.c_str());
  if (CommentPtr comment = cell.GetComment())
    (void)comment.Text(value);
  else
    (void)cell.AddComment(value);
}

// The same in one call for a cell without a comment, which is what an
// export into fresh rows meets: the spreadsheet refuses AddComment on a
// cell that has one, and only then is that comment looked for.
void SetCommentExpectingNone(RangePtr& cell, const std::wstring& text) {
  _variant_t value(text.c_str());
  try {
    (void)cell.AddComment(value);
  } catch (const _com_error&) {
    CommentPtr comment = cell.GetComment();
    if (!comment) throw;  // refused for another reason
    (void)comment.Text(value);
  }
}

// The range from column 1 to column `width` of rows `first` to `last`.
RangePtr RowsRange(WorksheetPtr& sheet, LONG first, LONG last, std::size_t width) {
  std::wstring from = L"A" + std::to_wstring(first);
  std::wstring to = ColumnLetters(static_cast<LONG>(width)) + std::to_wstring(last);
  return sheet.GetRange(_variant_t(from.c_str()), _variant_t(to.c_str()));
}

// Texts as a rows x width block of string VARIANTs: row r takes
// `rows[r][skip..]`.
_variant_t TextBlock(const std::vector<const RowTexts*>& rows, std::size_t skip, std::size_t width) {
  SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(rows.size()), 1}, {static_cast<ULONG>(width), 1}};
  SAFEARRAY* block = SafeArrayCreate(VT_VARIANT, 2, bounds);
  if (!block) _com_issue_error(E_OUTOFMEMORY);
  _variant_t value;
  value.vt = VT_ARRAY | VT_VARIANT;
  value.parray = block;  // owned by `value` from here on
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < width; ++c) {
      LONG at[2] = {static_cast<LONG>(r + 1), static_cast<LONG>(c + 1)};
      void* slot = nullptr;
      if (HRESULT hr = SafeArrayPtrOfIndex(block, at, &slot); FAILED(hr)) _com_issue_error(hr);
      // Written in place: the slot is an empty VARIANT the array owns.
      const std::wstring& text = (*rows[r])[skip + c];
      BSTR b = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
      if (!b) _com_issue_error(E_OUTOFMEMORY);
      auto* cell = static_cast<VARIANT*>(slot);
      cell->vt = VT_BSTR;
      cell->bstrVal = b;
    }
  }
  return value;
}

bool IsEmptyText(const _variant_t& text) {
  if (text.vt == VT_EMPTY) return true;
  return text.vt == VT_BSTR && (text.bstrVal == nullptr || SysStringLen(text.bstrVal) == 0);
}

}  // namespace

SheetWriter::SheetWriter(ExcelAppPtr app, WorksheetWriting writing) : app_(std::move(app)), writing_(writing) {}

SheetWriter::~SheetWriter() {
  try {
    Flush();
  } catch (...) {
    // The failure on its way out is reported; this one would only hide it.
  }
}

WorksheetPtr& SheetWriter::Sheet() {
  if (!sheet_) sheet_ = app_.GetActiveSheet();
  return sheet_;
}

RangePtr& SheetWriter::Grid() {
  if (!grid_) grid_ = Sheet().GetCells();
  return grid_;
}

bool SheetWriter::Joins(const TransferSettings& settings, const RowTexts& cells) const {
  const Pending& p = pending_;
  return !p.rows.empty() && p.asText == settings.AsText && p.width + 1 == cells.size() &&
         CurrentRow == p.firstRow + static_cast<LONG>(p.rows.size()) &&
         (p.rows.size() + 1) * std::max<std::size_t>(p.width, 1) <= kBlockCells;
}

void SheetWriter::WriteRow(bool headerMode, const TransferSettings& settings, RowTexts cells,
                           const RowTexts& keys) {
  if (headerMode || writing_ == WorksheetWriting::CellByCell) {
    Flush();
    WriteOneRow(headerMode, settings.AsText, cells, keys, CurrentRow);
  } else if (cells.empty()) {
    // Nothing to write: the row is only passed over.
  } else {
    if (!Joins(settings, cells)) {
      Flush();
      pending_.firstRow = CurrentRow;
      pending_.width = cells.size() - 1;
      pending_.asText = settings.AsText;
    }
    pending_.rows.push_back(std::move(cells));
  }
  ++CurrentRow;
}

void SheetWriter::Flush() {
  if (pending_.rows.empty()) return;
  Pending block = std::move(pending_);
  pending_ = Pending{};
  try {
    WriteBlock(block);
  } catch (const _com_error&) {
    for (std::size_t i = 0; i < block.rows.size(); ++i)
      WriteOneRow(false, block.asText, block.rows[i], {}, block.firstRow + static_cast<LONG>(i));
  }
}

void SheetWriter::WriteBlock(const Pending& block) {
  const LONG last = block.firstRow + static_cast<LONG>(block.rows.size()) - 1;
  if (block.width > 0) {
    std::vector<const RowTexts*> rows;
    rows.reserve(block.rows.size());
    for (const RowTexts& r : block.rows) rows.push_back(&r);
    RangePtr range = RowsRange(Sheet(), block.firstRow, last, block.width);
    // Cells written without a comment lose an old one: a value row written
    // over an earlier header keeps none of its keys.
    range.ClearComments();
    if (block.asText) range.PutNumberFormat(_variant_t(L"@"));
    range.PutValue(TextBlock(rows, 1, block.width));
  }
  LONG row = block.firstRow;
  for (const RowTexts& r : block.rows) {
    RangePtr cell = Grid().GetItem(row++, 1);
    SetCommentExpectingNone(cell, r[0]);
  }
}

// One row as the writer's algorithm gives it: comments first, then the
// texts from column 1 on (each cell formatted "@" first with `asText`, then
// given its text, as a person typing it would), then a header row in bold.
void SheetWriter::WriteOneRow(bool headerMode, bool asText, const RowTexts& cells, const RowTexts& keys, LONG row) {
  std::size_t first = 0;
  // Cells written without a comment lose an old one: a header or prompts
  // row written over an earlier data row keeps no handle, so it is never
  // taken for a data row.
  const std::size_t written = headerMode ? std::max(cells.size(), keys.size()) : cells.size() - (cells.empty() ? 0 : 1);
  if (written > 0) RowsRange(Sheet(), row, row, written).ClearComments();
  if (headerMode) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (keys[i].empty()) continue;
      RangePtr cell = Grid().GetItem(row, static_cast<LONG>(i + 1));
      SetCommentExpectingNone(cell, keys[i]);
    }
  } else if (!cells.empty()) {
    RangePtr cell = Grid().GetItem(row, 1);
    if (written > 0)
      SetCommentExpectingNone(cell, cells[0]);
    else
      SetComment(cell, cells[0]);
    first = 1;
  }

  if (first < cells.size()) {
    if (writing_ == WorksheetWriting::CellByCell) {
      LONG column = 1;
      for (std::size_t i = first; i < cells.size(); ++i, ++column) {
        RangePtr cell = Grid().GetItem(row, column);
        if (asText) cell.PutNumberFormat(_variant_t(L"@"));
        cell.PutValue(_variant_t(cells[i].c_str()));
      }
    } else {
      // The same cells as one range: its format in one put, its texts in another.
      RangePtr range = RowsRange(Sheet(), row, row, cells.size() - first);
      if (asText) range.PutNumberFormat(_variant_t(L"@"));
      range.PutValue(TextBlock({&cells}, first, cells.size() - first));
    }
  }

  if (headerMode) {
    wchar_t address[32];
    std::swprintf(address, 32, L"A%d", static_cast<int>(row));
    RangePtr entire = Sheet().GetRange(_variant_t(address), _variant_t(address)).GetEntireRow();
    entire.GetFont().PutBold(true);
  }
}

WorksheetPtr SheetWriter::AddBlockWorksheet(WorkbookPtr& workbook, const std::wstring& blockName) {
  Flush();
  if (!names_) names_.emplace(workbook);
  WorksheetPtr added = ::AddBlockWorksheet(workbook, blockName, *names_);
  // The active sheet is read again when next needed.
  sheet_.Release();
  grid_.Release();
  return added;
}

std::wstring SheetWriter::SheetName() {
  const _bstr_t name = Sheet().GetName();
  return static_cast<const wchar_t*>(name) ? static_cast<const wchar_t*>(name) : L"";
}

void SheetWriter::AutoFitColumns() {
  Flush();
  Sheet().GetColumns().AutoFit();
}

void WriteRow(bool headerMode, const TransferSettings& settings, const RowTexts& cells, const RowTexts& keys) {
  ExcelAppPtr app;
  if (FAILED(AttachExcel(kExcelProgId, app))) return;
  SheetWriter writer(std::move(app));
  writer.WriteRow(headerMode, settings, cells, keys);
  writer.Flush();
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

WorksheetPtr AddBlockWorksheet(WorkbookPtr& workbook, const std::wstring& blockName, SheetNames& names) {
  const bool taken = names.Taken(blockName);
  WorksheetPtr added = workbook.GetWorksheets().Add();
  const _bstr_t given = added.GetName();
  std::wstring name = static_cast<const wchar_t*>(given) ? static_cast<const wchar_t*>(given) : L"";
  if (!taken && !SameSheetName(name, blockName)) {
    try {
      added.PutName(_bstr_t(blockName.c_str()));
      name = blockName;
    } catch (const _com_error& e) {
      // A name the spreadsheet refuses (too long, a character it does not
      // allow) leaves the sheet its own name, as a taken name does: the
      // person learns why, and the blocks after it are still exported.
      ReportComError(e);
    }
  }
  names.Add(std::move(name));
  added.Activate();
  return added;
}

WorksheetPtr AddBlockWorksheet(WorkbookPtr& workbook, const std::wstring& blockName) {
  SheetNames names(workbook);
  return AddBlockWorksheet(workbook, blockName, names);
}

void AutoFitColumns() {
  ExcelAppPtr app;
  if (FAILED(AttachExcel(kExcelProgId, app))) return;
  SheetWriter writer(std::move(app));
  writer.AutoFitColumns();
}
