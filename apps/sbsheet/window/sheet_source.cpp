/*
 * Answers the grid window's questions with calls by member id on the server's objects. The calls
 * go through session(), which attaches at the first one, and a failed call leaves as a thrown
 * Failure for the window to catch. Reads hold no state between calls: a workbook and sheet are
 * named afresh, and Fetch packs four answers about one range into a Block. Edits do hold state:
 * BeginEdit puts the server in edit mode, and Commit or CancelEdit must follow to release it.
 */
#include "sheet_source.h"

#include "base/sheet_grid.h"
#include "base/text.h"
#include "com/safearray.h"
#include "sheetapp/server_ids.h"
#include "sheet/engine/ids.h"

namespace sb::sbsheet {

namespace d = sb::sheet::engine::dispid;
namespace sd = sb::sheetapp::server_dispid;
using sb::sheetapp::AsText;
using sb::sheetapp::L;
using sb::sheetapp::Must;
using sb::sheetapp::MustObject;
using sb::sheetapp::Narrow;

namespace {

_variant_t Wide(const std::wstring& text) { return _variant_t(text.c_str()); }

// A 2-D array answer as texts, row by row.
std::vector<std::wstring> Texts(const _variant_t& v, std::int32_t rows, std::int32_t columns) {
  // Sized up front with empty texts, so the result has rows * columns entries even when the answer
  // is no array or lacks elements. Block::Index counts on that size.
  std::vector<std::wstring> out(static_cast<size_t>(rows) * static_cast<size_t>(columns));
  if (!(v.vt & VT_ARRAY) || !v.parray) return out;
  for (std::int32_t r = 0; r < rows; ++r)
    for (std::int32_t c = 0; c < columns; ++c) {
      // The array is indexed from 1, row first: r = 0, c = 2 reads element {1, 3}.
      LONG index[2] = {r + 1, c + 1};
      VARIANT* slot = nullptr;
      if (FAILED(SafeArrayPtrOfIndex(v.parray, index, reinterpret_cast<void**>(&slot))) || !slot) continue;
      out[static_cast<size_t>(r) * static_cast<size_t>(columns) + static_cast<size_t>(c)] = AsText(_variant_t(*slot));
    }
  return out;
}

// Both corners belong to the range, hence the - 1: 4 rows and 2 columns from row 3, column 2 give
// "B3:C6".
std::wstring RangeName(std::int32_t row, std::int32_t column, std::int32_t rows, std::int32_t columns) {
  return CellName(row, column) + L":" + CellName(row + rows - 1, column + columns - 1);
}

}  // namespace

std::wstring CellName(std::int32_t row, std::int32_t column) { return ColumnLetters(column) + std::to_wstring(row); }

SheetSource::SheetSource(std::filesystem::path server_program) : server_program_(std::move(server_program)) {}

sb::sheetapp::Session& SheetSource::session() {
  // Attached on first use, and again after the server went away.
  if (!session_) session_ = std::make_unique<sb::sheetapp::Session>();
  return *session_;
}

std::vector<std::wstring> SheetSource::Books() {
  std::vector<std::wstring> names;
  IDispatchPtr books = MustObject(session().app(), d::kWorkbooks);
  long n = static_cast<LONG>(Must(books, d::kCount, DISPATCH_PROPERTYGET));
  // The collection counts its items from 1, so the loop includes n.
  for (long i = 1; i <= n; ++i)
    names.push_back(AsText(Must(MustObject(books, d::kItem, {L(i)}), d::kName, DISPATCH_PROPERTYGET)));
  return names;
}

std::vector<std::wstring> SheetSource::Sheets(const std::wstring& book) {
  std::vector<std::wstring> names;
  IDispatchPtr sheets = MustObject(session().Book(Narrow(book)), d::kWorksheets);
  long n = static_cast<LONG>(Must(sheets, d::kCount, DISPATCH_PROPERTYGET));
  for (long i = 1; i <= n; ++i)
    names.push_back(AsText(Must(MustObject(sheets, d::kItem, {L(i)}), d::kName, DISPATCH_PROPERTYGET)));
  return names;
}

std::pair<std::int32_t, std::int32_t> SheetSource::UsedEnd(const std::wstring& book, const std::wstring& sheet) {
  std::wstring used = AsText(Must(session().server(), sd::kUsedRange, DISPATCH_PROPERTYGET, {Wide(book), Wide(sheet)}));
  if (used.empty()) return {0, 0};
  // Keeps the last corner: "A1:D20" gives "D20", and a single cell such as "B7" is taken whole.
  std::wstring last = used.substr(used.find(L':') == std::wstring::npos ? 0 : used.find(L':') + 1);
  std::int32_t column = 0, row = 0;
  size_t i = 0;
  // Column letters are digits in base 26 with A as 1: "AB" is 1 * 26 + 2 = 28. The address must be
  // plain letters and then digits, as each loop stops at the first other character.
  for (; i < last.size() && std::iswalpha(last[i]); ++i) column = column * 26 + (std::towupper(last[i]) - L'A' + 1);
  for (; i < last.size() && std::iswdigit(last[i]); ++i) row = row * 10 + (last[i] - L'0');
  return {row, column};
}

// The four calls either all succeed or a Failure leaves before b is returned, so the caller never
// gets a half-filled block.
Block SheetSource::Fetch(const std::wstring& book, const std::wstring& sheet, std::int32_t row, std::int32_t column,
                         std::int32_t rows, std::int32_t columns) {
  Block b;
  b.row = row, b.column = column, b.rows = rows, b.columns = columns;
  std::wstring range = RangeName(row, column, rows, columns);
  IDispatch* server = session().server();
  b.texts = Texts(Must(server, sd::kDisplayTexts, DISPATCH_PROPERTYGET, {Wide(book), Wide(sheet), Wide(range)}), rows,
                  columns);
  b.comments =
      Texts(Must(server, sd::kComments, DISPATCH_PROPERTYGET, {Wide(book), Wide(sheet), Wide(range)}), rows, columns);
  std::vector<std::wstring> bold =
      Texts(Must(server, sd::kBold, DISPATCH_PROPERTYGET, {Wide(book), Wide(sheet), Wide(range)}), rows, columns);
  // The flags come back as texts, so the spellings of true are compared, -1 being the numeric form
  // of a COM true.
  for (const auto& flag : bold) b.bold.push_back(flag == L"True" || flag == L"TRUE" || flag == L"-1");
  // A width belongs to a whole column, so row 1 alone is asked about, which gives one entry per
  // column.
  std::vector<std::wstring> widths = Texts(Must(server, sd::kColumnWidths, DISPATCH_PROPERTYGET,
                                                {Wide(book), Wide(sheet), Wide(RangeName(1, column, 1, columns))}),
                                           1, columns);
  // An empty answer takes 8.43, the same default GridView::ColumnWidth uses outside the block.
  for (const auto& w : widths) b.widths.push_back(w.empty() ? 8.43 : std::wcstod(w.c_str(), nullptr));
  return b;
}

std::vector<std::wstring> SheetSource::Unsaved() {
  std::wstring listed = AsText(Must(session().server(), sd::kUnsaved, DISPATCH_PROPERTYGET));
  std::vector<std::wstring> names;
  // Splits the list at newlines and skips empty pieces: "a", two newlines and "b" give start 0, 2
  // and 3, and the piece at 2 has no length.
  for (size_t start = 0; start < listed.size();) {
    size_t end = listed.find(L'\n', start);
    if (end == std::wstring::npos) end = listed.size();
    if (end > start) names.push_back(listed.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

// Asks nothing about unsaved workbooks; GridWindow::closeEvent does that before it calls this.
void SheetSource::Quit() { Must(session().server(), sd::kQuit, DISPATCH_METHOD); }

void SheetSource::BeginEdit() {
  if (editing_) return;
  Must(session().server(), sd::kEditMode, DISPATCH_PROPERTYPUT, {_variant_t(true)});
  // Set after the call has succeeded, so a refused start leaves the flag false and can be tried
  // again.
  editing_ = true;
}

void SheetSource::CancelEdit() {
  if (!editing_) return;
  // Cleared first, so a failure while ending edit mode still leaves this object ready for a new
  // BeginEdit.
  editing_ = false;
  sb::sheetapp::EndEditMode(server_program_);
}

void SheetSource::Commit(const std::wstring& book, const std::wstring& sheet, std::int32_t row, std::int32_t column,
                         const std::wstring& text) {
  // The edit below is a call like the others and would be turned away while edit mode lasts. When
  // no edit is open this does nothing.
  CancelEdit();
  Must(session().server(), sd::kEdit, DISPATCH_METHOD,
       {Wide(book), Wide(sheet), Wide(CellName(row, column)), Wide(text)});
}

}  // namespace sb::sbsheet
