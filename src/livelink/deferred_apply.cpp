#include "livelink/deferred_apply.h"

#include "livelink/link_report.h"

#include <string>
#include <utility>
#include <vector>

#include "base/text.h"
#include "cmd/cmdsbond.h"
#include "excel/excel_app.h"
#include "import/cell_values.h"
#include "livelink/section_headers.h"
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

// The text of column `index` of a row under `header`, applied as the
// import applies it within the whole row (a tag the header repeats pairs
// its columns with the reference's attributes of that tag in order).
bool ApplyColumnOfHeader(const std::vector<HeaderColumn>& header, std::size_t index, const std::wstring& text,
                         const wchar_t* handle) {
  const std::wstring& tag = header[index].text;
  std::size_t occurrence = 0, occurrences = 0;
  for (std::size_t i = 0; i < header.size(); ++i) {
    if (header[i].hasComment || !sb::EqualsNoCase(header[i].text, tag)) continue;
    if (i < index) ++occurrence;
    ++occurrences;
  }
  return ApplyAttributeColumn(tag, occurrence, occurrences, text, handle);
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
  SectionHeaders headers;
  while (std::optional<XLChangeInfo> change = queue.TakeLast()) result = ApplyChange(*change, headers);
  return result;
}

bool ApplyChange(const XLChangeInfo& change) {
  SectionHeaders headers;
  return ApplyChange(change, headers);
}

bool ApplyChange(const XLChangeInfo& change, SectionHeaders& headers) {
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

    // The tag comes from the header of the edited row's own section.
    const std::vector<HeaderColumn>& header = headers.Of(cells, change.BookName, change.SheetName, change.Row);
    // Rows of another drawing name other objects here by the same handles.
    if (!headers.RowsBelongHere(change.BookName, change.SheetName, change.Row)) return false;
    const std::size_t index = static_cast<std::size_t>(change.Column - 1);
    // A header comment marks a property column: the live link leaves those.
    if (index >= header.size() || header[index].hasComment || header[index].text.empty())
      return ApplyAttributeValues({}, {}, static_cast<const wchar_t*>(handle));
    std::wstring text;
    // A value with no text (#N/A) ends the drain.
    if (const HRESULT hr = CellToText(value, text); FAILED(hr)) _com_issue_error(hr);
    if (ApplyColumnOfHeader(header, index, text, static_cast<const wchar_t*>(handle))) return true;
    ReportEditNotApplied(change, header[index].text, static_cast<const wchar_t*>(handle));
    return false;
  }
  return false;
}
