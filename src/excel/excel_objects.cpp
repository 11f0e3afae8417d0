/*
 * Turns calls on the spreadsheet's objects into CallMember requests and wraps what comes back in
 * owning pointers. A getter passes its table entry to CallMember and receives a raw result whose
 * reference, string or variant now belongs to this code; objects then go through FromResult and
 * TakeResult, texts and variants into _bstr_t and _variant_t without a copy. Take is where an
 * object is asked for its interface, so it decides between a filled pointer, an empty one and a
 * raised error. Results may be empty pointers, and a further call through one raises E_POINTER.
 */
#include "excel/excel_objects.h"

#include "excel/excel_call.h"

// A null object counts as S_OK with nothing fetched, so it empties the pointer without an error.
// QueryInterface hands out a new reference, which Attach keeps without adding another.
void ExcelObjectPtr::Take(IUnknown* object, REFIID iid) {
  IDispatch* fresh = nullptr;
  HRESULT hr = object ? object->QueryInterface(iid, reinterpret_cast<void**>(&fresh)) : S_OK;
  // The old reference is let go only after the query, so an object kept alive by this very pointer
  // can still be asked. Attaching before the raise below leaves the pointer empty, not stale, when
  // an error is thrown.
  m_p.Attach(SUCCEEDED(hr) ? fresh : nullptr);
  if (FAILED(hr) && hr != E_NOINTERFACE) _com_issue_error(hr);
}

// Take adds a reference of its own, so the one that came with the result must be dropped. The
// local holder does that even when Take raises.
void ExcelObjectPtr::TakeResult(IDispatch* owned, REFIID iid) {
  IDispatchPtr result(owned, false);  // released on every way out
  Take(owned, iid);
}

// The variant keeps its reference and the pointer gets a second one. A VT_DISPATCH holding null
// passes on to Take and ends as an empty pointer.
void ExcelObjectPtr::TakeVariant(const VARIANT& value, REFIID iid) {
  if (value.vt == VT_EMPTY || value.vt == VT_NULL) {
    m_p = nullptr;
    return;
  }
  if (value.vt != VT_DISPATCH) _com_issue_error(DISP_E_TYPEMISMATCH);
  Take(value.pdispVal, iid);
}

namespace {

// The returned reference is the caller's to release; passing it straight to a FromResult settles
// that.
IDispatch* GetObject(IDispatch* object, const ExcelMember& member) {
  IDispatch* result = nullptr;
  CallMember(object, member, &result);
  return result;
}

// The false makes _bstr_t adopt the BSTR instead of copying it, so it is freed once, by the
// returned object.
_bstr_t GetText(IDispatch* object, const ExcelMember& member) {
  BSTR text = nullptr;
  CallMember(object, member, &text);
  return _bstr_t(text, false);
}

LONG GetLong(IDispatch* object, const ExcelMember& member) {
  LONG value = 0;
  CallMember(object, member, &value);
  return value;
}

_variant_t GetVariant(IDispatch* object, const ExcelMember& member) {
  // Initialised first so that the variant is a valid VT_EMPTY before the call fills it; the
  // _variant_t then takes over its contents without a copy.
  VARIANT value;
  VariantInit(&value);
  CallMember(object, member, &value);
  return _variant_t(value, false);
}

// CallMember's arguments are untyped, so the compiler cannot convert them: a variant has to be
// passed as exactly a VARIANT*, and the number and order must match the entry's argument string.
VARIANT* Arg(const VARIANT& v) { return const_cast<VARIANT*>(&v); }

}  // namespace

// ---- Font, Comment ----

FontPtr FontPtr::FromResult(IDispatch* owned) {
  FontPtr p;
  p.TakeResult(owned, IID_IDispatch);
  return p;
}
void FontPtr::PutBold(bool bold) {
  // VARIANT_TRUE is -1, not 1, so the bool is translated rather than passed as it is.
  CallMember(GetInterfacePtr(), xl::FontBoldPut, nullptr, bold ? VARIANT_TRUE : VARIANT_FALSE);
}

CommentPtr CommentPtr::FromResult(IDispatch* owned) {
  CommentPtr p;
  p.TakeResult(owned, IID_IDispatch);
  return p;
}
_bstr_t CommentPtr::Text(const VARIANT& text, const VARIANT& start, const VARIANT& overwrite) {
  BSTR result = nullptr;
  // The entry lists three arguments, so three are passed even for a plain read, where each is
  // vtMissing.
  CallMember(GetInterfacePtr(), xl::CommentText, &result, Arg(text), Arg(start), Arg(overwrite));
  return _bstr_t(result, false);
}

// ---- Range ----

RangePtr RangePtr::FromResult(IDispatch* owned) {
  RangePtr p;
  p.TakeResult(owned, IID_IDispatch);
  return p;
}
_variant_t RangePtr::GetValue() { return GetVariant(GetInterfacePtr(), xl::RangeValueGet); }
void RangePtr::PutValue(const VARIANT& value) { CallMember(GetInterfacePtr(), xl::RangeValuePut, nullptr, Arg(value)); }
_variant_t RangePtr::GetText() { return GetVariant(GetInterfacePtr(), xl::RangeTextGet); }
FontPtr RangePtr::GetFont() { return FontPtr::FromResult(GetObject(GetInterfacePtr(), xl::RangeFontGet)); }
// This entry returns its cell as a VARIANT, not as an IDispatch, hence the way through
// TakeVariant. `held` owns the call's reference and releases it on return or on a raise, while `p`
// keeps its own.
RangePtr RangePtr::GetItem(const VARIANT& rowIndex, const VARIANT& columnIndex) {
  VARIANT cell;
  VariantInit(&cell);
  CallMember(GetInterfacePtr(), xl::RangeItemGet, &cell, Arg(rowIndex), Arg(columnIndex));
  _variant_t held(cell, false);
  RangePtr p;
  p.TakeVariant(held, IID_IDispatch);
  return p;
}
// GetItem(2, 3) wraps both numbers as VT_I4 variants, which live until the call has returned.
RangePtr RangePtr::GetItem(LONG row, LONG column) { return GetItem(_variant_t(row), _variant_t(column)); }
void RangePtr::PutNumberFormat(const VARIANT& format) {
  CallMember(GetInterfacePtr(), xl::RangeNumberFormatPut, nullptr, Arg(format));
}
void RangePtr::AutoFit() { CallMember(GetInterfacePtr(), xl::RangeAutoFit, nullptr); }
LONG RangePtr::GetColumn() { return GetLong(GetInterfacePtr(), xl::RangeColumnGet); }
LONG RangePtr::GetRow() { return GetLong(GetInterfacePtr(), xl::RangeRowGet); }
RangePtr RangePtr::GetEntireRow() { return FromResult(GetObject(GetInterfacePtr(), xl::RangeEntireRowGet)); }
WorksheetPtr RangePtr::GetWorksheet() {
  return WorksheetPtr::FromResult(GetObject(GetInterfacePtr(), xl::RangeWorksheetGet));
}
// For a cell without a comment the null result runs through Take as S_OK, so the caller gets an
// empty pointer to test, not an exception.
CommentPtr RangePtr::GetComment() { return CommentPtr::FromResult(GetObject(GetInterfacePtr(), xl::RangeCommentGet)); }
CommentPtr RangePtr::AddComment(const VARIANT& text) {
  IDispatch* comment = nullptr;
  CallMember(GetInterfacePtr(), xl::RangeAddComment, &comment, Arg(text));
  return CommentPtr::FromResult(comment);
}

void RangePtr::ClearComments() { CallMember(GetInterfacePtr(), xl::RangeClearComments, nullptr); }
// The leading :: is needed: inside RangePtr the plain name finds the member GetText, which takes
// no arguments and hides the helper.
_bstr_t RangePtr::GetAddress() { return ::GetText(GetInterfacePtr(), xl::RangeAddressGet); }

// ---- Worksheet, Worksheets ----

WorksheetPtr WorksheetPtr::FromResult(IDispatch* owned) {
  WorksheetPtr p;
  // Unlike the other FromResult functions, this asks for _Worksheet, so a chart sheet is refused
  // with E_NOINTERFACE and comes back empty. Callers of GetActiveSheet and GetItem should test the
  // result before using it.
  p.TakeResult(owned, IID_ExcelWorksheet);
  return p;
}
_bstr_t WorksheetPtr::GetName() { return GetText(GetInterfacePtr(), xl::NameGet); }
void WorksheetPtr::PutName(const _bstr_t& name) {
  // The cast hands over the BSTR itself, as a _bstr_t object cannot stand for one in an untyped
  // argument list. `name` still owns the string.
  CallMember(GetInterfacePtr(), xl::WorksheetNamePut, nullptr, static_cast<BSTR>(name));
}
void WorksheetPtr::Activate() { CallMember(GetInterfacePtr(), xl::Activate, nullptr); }
WorkbookPtr WorksheetPtr::GetParent() {
  return WorkbookPtr::FromResult(GetObject(GetInterfacePtr(), xl::WorksheetParentGet));
}
RangePtr WorksheetPtr::GetCells() { return RangePtr::FromResult(GetObject(GetInterfacePtr(), xl::WorksheetCellsGet)); }
RangePtr WorksheetPtr::GetRange(const VARIANT& cell1, const VARIANT& cell2) {
  IDispatch* range = nullptr;
  CallMember(GetInterfacePtr(), xl::WorksheetRangeGet, &range, Arg(cell1), Arg(cell2));
  return RangePtr::FromResult(range);
}
RangePtr WorksheetPtr::GetColumns() {
  return RangePtr::FromResult(GetObject(GetInterfacePtr(), xl::WorksheetColumnsGet));
}
RangePtr WorksheetPtr::GetUsedRange() {
  return RangePtr::FromResult(GetObject(GetInterfacePtr(), xl::WorksheetUsedRangeGet));
}

WorksheetsPtr WorksheetsPtr::FromResult(IDispatch* owned) {
  WorksheetsPtr p;
  p.TakeResult(owned, IID_IDispatch);
  return p;
}
LONG WorksheetsPtr::GetCount() { return GetLong(GetInterfacePtr(), xl::CountGet); }
WorksheetPtr WorksheetsPtr::GetItem(const VARIANT& index) {
  IDispatch* sheet = nullptr;
  CallMember(GetInterfacePtr(), xl::CollectionItemGet, &sheet, Arg(index));
  return WorksheetPtr::FromResult(sheet);
}
WorksheetPtr WorksheetsPtr::GetItem(LONG index) { return GetItem(_variant_t(index)); }
WorksheetPtr WorksheetsPtr::Add(const VARIANT& before, const VARIANT& after, const VARIANT& count,
                                const VARIANT& type) {
  IDispatch* sheet = nullptr;
  // Arguments go in declared order, since CallMember does the reversing; swapping `before` and
  // `after` here would compile and put the sheet on the wrong side.
  CallMember(GetInterfacePtr(), xl::WorksheetsAdd, &sheet, Arg(before), Arg(after), Arg(count), Arg(type));
  return WorksheetPtr::FromResult(sheet);
}

// ---- Workbook, Workbooks ----

WorkbookPtr WorkbookPtr::FromResult(IDispatch* owned) {
  WorkbookPtr p;
  p.TakeResult(owned, IID_IDispatch);
  return p;
}
_bstr_t WorkbookPtr::GetName() { return GetText(GetInterfacePtr(), xl::NameGet); }
void WorkbookPtr::Activate() { CallMember(GetInterfacePtr(), xl::Activate, nullptr); }
WorksheetPtr WorkbookPtr::GetActiveSheet() {
  return WorksheetPtr::FromResult(GetObject(GetInterfacePtr(), xl::ActiveSheetGet));
}
WorksheetsPtr WorkbookPtr::GetWorksheets() {
  return WorksheetsPtr::FromResult(GetObject(GetInterfacePtr(), xl::WorkbookWorksheetsGet));
}

WorkbooksPtr WorkbooksPtr::FromResult(IDispatch* owned) {
  WorkbooksPtr p;
  p.TakeResult(owned, IID_IDispatch);
  return p;
}
LONG WorkbooksPtr::GetCount() { return GetLong(GetInterfacePtr(), xl::CountGet); }
WorkbookPtr WorkbooksPtr::GetItem(const VARIANT& index) {
  IDispatch* book = nullptr;
  // Workbooks and Worksheets share this entry and CountGet; only the FromResult chosen afterwards
  // tells the two kinds of item apart.
  CallMember(GetInterfacePtr(), xl::CollectionItemGet, &book, Arg(index));
  return WorkbookPtr::FromResult(book);
}
WorkbookPtr WorkbooksPtr::GetItem(LONG index) { return GetItem(_variant_t(index)); }
WorkbookPtr WorkbooksPtr::Add(const VARIANT& templ) {
  IDispatch* book = nullptr;
  CallMember(GetInterfacePtr(), xl::WorkbooksAdd, &book, Arg(templ));
  return WorkbookPtr::FromResult(book);
}

// ---- Application ----

ExcelAppPtr::ExcelAppPtr(IUnknown* object) { Take(object, IID_ExcelApplication); }
void ExcelAppPtr::PutInteractive(bool interactive) {
  CallMember(GetInterfacePtr(), xl::InteractivePut, nullptr, interactive ? VARIANT_TRUE : VARIANT_FALSE);
}
void ExcelAppPtr::PutVisible(bool visible) {
  CallMember(GetInterfacePtr(), xl::VisiblePut, nullptr, visible ? VARIANT_TRUE : VARIANT_FALSE);
}
WorkbookPtr ExcelAppPtr::GetActiveWorkbook() {
  return WorkbookPtr::FromResult(GetObject(GetInterfacePtr(), xl::ActiveWorkbookGet));
}
WorksheetPtr ExcelAppPtr::GetActiveSheet() {
  // The same entry serves the workbook's GetActiveSheet; here the application is asked, so no
  // workbook pointer is needed first.
  return WorksheetPtr::FromResult(GetObject(GetInterfacePtr(), xl::ActiveSheetGet));
}
WorkbooksPtr ExcelAppPtr::GetWorkbooks() {
  return WorkbooksPtr::FromResult(GetObject(GetInterfacePtr(), xl::WorkbooksGet));
}
