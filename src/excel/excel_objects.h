#pragma once
// Smart pointers to the spreadsheet's objects, each owning one reference and
// releasing it when reassigned or destroyed, with thin member functions
// named after the members of excel_members.h (GetX / PutX for properties,
// the method's name for methods). Every call raises _com_error on failure,
// and E_POINTER when made through an empty pointer (CallMember).
//
// A pointer takes an object by QueryInterface for its interface: the
// application for _Application, a worksheet for _Worksheet; the other
// objects are reached through IDispatch alone, which every automation
// object answers. A refusal (E_NOINTERFACE: a chart sheet where a worksheet
// was asked) leaves the pointer empty and is not a failure; any other
// failed QueryInterface raises _com_error with its code.
#include <cstddef>

#include "com/comdef.h"
#include "com/dispatch.h"

// {000208D5-0000-0000-C000-000000000046}
inline constexpr IID IID_ExcelApplication = {0x000208D5, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
// {000208D8-0000-0000-C000-000000000046}
inline constexpr IID IID_ExcelWorksheet = {0x000208D8, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// What every pointer shares: the reference and how an object is taken.
class ExcelObjectPtr {
 public:
  explicit operator bool() const noexcept { return static_cast<bool>(m_p); }
  bool operator!() const noexcept { return !m_p; }
  IDispatch* GetInterfacePtr() const noexcept { return m_p.GetInterfacePtr(); }
  // Releases the reference (the pointer becomes empty).
  void Release() noexcept { m_p = nullptr; }

 protected:
  ExcelObjectPtr() = default;
  // Asks `object` for `iid` (the rule above); `object` keeps its own reference.
  void Take(IUnknown* object, REFIID iid);
  // The same for a dispatch result: takes over its reference.
  void TakeResult(IDispatch* owned, REFIID iid);
  // From a VARIANT result holding an object (VT_DISPATCH, or VT_EMPTY /
  // VT_NULL for none); anything else raises DISP_E_TYPEMISMATCH.
  void TakeVariant(const VARIANT& value, REFIID iid);

  IDispatchPtr m_p;
};

class WorkbookPtr;
class WorkbooksPtr;
class WorksheetPtr;
class WorksheetsPtr;
class RangePtr;
class CommentPtr;
class FontPtr;

// Font.
class FontPtr : public ExcelObjectPtr {
 public:
  FontPtr() = default;
  FontPtr(std::nullptr_t) {}
  static FontPtr FromResult(IDispatch* owned);
  void PutBold(bool bold);
};

// Comment.
class CommentPtr : public ExcelObjectPtr {
 public:
  CommentPtr() = default;
  CommentPtr(std::nullptr_t) {}
  static CommentPtr FromResult(IDispatch* owned);
  // Comment.Text with its three optional arguments; left out by default
  // (reading the text).
  _bstr_t Text(const VARIANT& text = vtMissing, const VARIANT& start = vtMissing,
               const VARIANT& overwrite = vtMissing);
};

// Range (a cell or cells, rows, columns).
class RangePtr : public ExcelObjectPtr {
 public:
  RangePtr() = default;
  RangePtr(std::nullptr_t) {}
  static RangePtr FromResult(IDispatch* owned);
  _variant_t GetValue();
  void PutValue(const VARIANT& value);
  _variant_t GetText();
  FontPtr GetFont();
  // The cell at row and column of this range (from 1).
  RangePtr GetItem(const VARIANT& rowIndex, const VARIANT& columnIndex);
  RangePtr GetItem(LONG row, LONG column);
  void PutNumberFormat(const VARIANT& format);
  void AutoFit();
  LONG GetColumn();
  LONG GetRow();
  RangePtr GetEntireRow();
  WorksheetPtr GetWorksheet();
  // Empty when the cell has no comment.
  CommentPtr GetComment();
  CommentPtr AddComment(const VARIANT& text = vtMissing);
  void ClearComments();
  // "$B$2" or "$B$2:$C$9".
  _bstr_t GetAddress();
};

// Worksheet, asked for as _Worksheet.
class WorksheetPtr : public ExcelObjectPtr {
 public:
  WorksheetPtr() = default;
  WorksheetPtr(std::nullptr_t) {}
  // Empty for an object that is no worksheet (a chart sheet).
  explicit WorksheetPtr(IDispatch* object) { Take(object, IID_ExcelWorksheet); }
  static WorksheetPtr FromResult(IDispatch* owned);
  _bstr_t GetName();
  void PutName(const _bstr_t& name);
  void Activate();
  // The workbook that holds the sheet.
  WorkbookPtr GetParent();
  RangePtr GetCells();
  RangePtr GetRange(const VARIANT& cell1, const VARIANT& cell2 = vtMissing);
  RangePtr GetColumns();
  // The cells that hold something.
  RangePtr GetUsedRange();
};

// Worksheets of a workbook (from 1 to Count).
class WorksheetsPtr : public ExcelObjectPtr {
 public:
  WorksheetsPtr() = default;
  WorksheetsPtr(std::nullptr_t) {}
  static WorksheetsPtr FromResult(IDispatch* owned);
  LONG GetCount();
  // The sheet by index (from 1) or name; empty for a sheet that is no worksheet.
  WorksheetPtr GetItem(const VARIANT& index);
  WorksheetPtr GetItem(LONG index);
  WorksheetPtr Add(const VARIANT& before = vtMissing, const VARIANT& after = vtMissing,
                   const VARIANT& count = vtMissing, const VARIANT& type = vtMissing);
};

// Workbook.
class WorkbookPtr : public ExcelObjectPtr {
 public:
  WorkbookPtr() = default;
  WorkbookPtr(std::nullptr_t) {}
  static WorkbookPtr FromResult(IDispatch* owned);
  _bstr_t GetName();
  void Activate();
  WorksheetPtr GetActiveSheet();
  WorksheetsPtr GetWorksheets();
};

// Workbooks of the application (from 1 to Count).
class WorkbooksPtr : public ExcelObjectPtr {
 public:
  WorkbooksPtr() = default;
  WorkbooksPtr(std::nullptr_t) {}
  static WorkbooksPtr FromResult(IDispatch* owned);
  LONG GetCount();
  WorkbookPtr GetItem(const VARIANT& index);
  WorkbookPtr GetItem(LONG index);
  // A new workbook, from the template when one is given.
  WorkbookPtr Add(const VARIANT& templ = vtMissing);
};

// The application, asked for as _Application. Each operation that needs the
// spreadsheet holds its own and lets it go at its end; releasing it never
// closes the spreadsheet.
class ExcelAppPtr : public ExcelObjectPtr {
 public:
  ExcelAppPtr() = default;
  ExcelAppPtr(std::nullptr_t) {}
  // Asks `object` for _Application (the rule above).
  explicit ExcelAppPtr(IUnknown* object);
  void PutInteractive(bool interactive);
  void PutVisible(bool visible);
  // Empty when no workbook is open.
  WorkbookPtr GetActiveWorkbook();
  WorksheetPtr GetActiveSheet();
  WorkbooksPtr GetWorkbooks();
};
