#include "livelink/deferred_apply.h"

#include <string>
#include <utility>
#include <vector>

#include "base/text.h"
#include "cmd/cmdsbond.h"
#include "excel/excel_app.h"
#include "import/cell_values.h"
#include "win/windows.h"

namespace {

constexpr int kHandleReadAttempts = 3;
constexpr DWORD kRefusedReadPause = 100;  // ms

bool SameName(const _bstr_t& name, const wchar_t* wanted) {
  const wchar_t* text = static_cast<const wchar_t*>(name);
  return sb::EqualsNoCase(text ? text : L"", wanted);
}

// The active workbook when it carries the name, else the first of that name;
// empty when none does (closed or renamed meanwhile). Each name is read once:
// the search's own comparison is the check that the change can be applied.
WorkbookPtr FindWorkbook(ExcelAppPtr& app, const wchar_t* name) {
  WorkbookPtr book = app.GetActiveWorkbook();
  if (book && SameName(book.GetName(), name)) return book;
  WorkbooksPtr books = app.GetWorkbooks();
  const LONG count = books.GetCount();
  for (LONG i = 1; i <= count; ++i) {
    WorkbookPtr candidate = books.GetItem(i);
    if (candidate && SameName(candidate.GetName(), name)) return candidate;
  }
  return nullptr;
}

// The same for the workbook's worksheets.
WorksheetPtr FindWorksheet(WorkbookPtr& book, const wchar_t* name) {
  WorksheetPtr sheet = book.GetActiveSheet();
  if (sheet && SameName(sheet.GetName(), name)) return sheet;
  WorksheetsPtr sheets = book.GetWorksheets();
  const LONG count = sheets.GetCount();
  for (LONG i = 1; i <= count; ++i) {
    WorksheetPtr candidate = sheets.GetItem(i);
    if (candidate && SameName(candidate.GetName(), name)) return candidate;
  }
  return nullptr;
}

// Signals ApplyBusyEvent for its lifetime.
class BusyScope {
 public:
  BusyScope() { (void)SetEvent(ApplyBusyEvent); }
  ~BusyScope() { (void)ResetEvent(ApplyBusyEvent); }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;
};

}  // namespace

bool DrainChangeQueue() {
  BusyScope busy;
  bool result = false;
  ChangeQueue& queue = TheChangeQueue();
  // The record leaves the queue before it is applied, so a failure loses it
  // and only it; the queue's lock is free while the spreadsheet is called.
  while (std::optional<XLChangeInfo> change = queue.TakeLast()) result = ApplyChange(*change);
  return result;
}

bool ApplyChange(const XLChangeInfo& change) {
  ExcelAppPtr app;
  if (FAILED(AttachExcel(kExcelProgId, app))) return false;
  WorkbookPtr book = FindWorkbook(app, change.BookName);
  if (!book) return false;
  WorksheetPtr sheet = FindWorksheet(book, change.SheetName);
  if (!sheet) return false;

  RangePtr cells = sheet.GetCells();
  for (int attempt = 0; attempt < kHandleReadAttempts; ++attempt) {
    _variant_t value = cells.GetItem(change.Row, change.Column).GetValue();
    CommentPtr handleComment = cells.GetItem(change.Row, 1).GetComment();
    // A header, prompts or empty row, or one the export did not write.
    if (!handleComment) return false;
    _bstr_t handle;
    try {
      handle = handleComment.Text();
    } catch (const _com_error&) {
      Sleep(kRefusedReadPause);
      continue;
    }
    if (handle.length() == 0) continue;

    // The tag always comes from row 1, wherever the sheet's header row is.
    RangePtr header = cells.GetItem(1, change.Column);
    CommentPtr headerComment = header.GetComment();
    const _bstr_t headerText(header.GetText());
    std::vector<std::wstring> tags;
    std::vector<std::wstring> texts;
    // A header comment marks a property column: the live link leaves those.
    if (!headerComment) {
      std::wstring text;
      // A value with no text (#N/A) ends the drain.
      if (const HRESULT hr = CellToText(value, text); FAILED(hr)) _com_issue_error(hr);
      if (headerText.length() != 0) {
        tags.emplace_back(static_cast<const wchar_t*>(headerText));
        texts.push_back(std::move(text));
      }
    }
    return ApplyAttributeValues(tags, texts, static_cast<const wchar_t*>(handle));
  }
  return false;
}
