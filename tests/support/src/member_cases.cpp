#include "testsupport/member_cases.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testsupport/automation.h"
#include "com/safearray.h"
#include "sheet/engine/ids.h"

namespace sb::test {

using namespace sb::sheet::engine;
namespace d = sb::sheet::engine::dispid;

namespace {

const wchar_t* expected_source = L"sbsheet";

_variant_t L(long v) { return _variant_t(static_cast<LONG>(v)); }
_variant_t S(const wchar_t* s) { return _variant_t(s); }

std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

// A refusal as the spreadsheet raises it.
void ExpectRefused(const Answer& a, SCODE scode = kRefused) {
  EXPECT_EQ(a.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(a.source, expected_source);
  EXPECT_FALSE(a.description.empty());
  EXPECT_EQ(a.scode, scode) << Narrow(a.description);
}

IDispatchPtr NewBook(IDispatch* app) {
  IDispatchPtr books = Object(app, d::kWorkbooks);
  return IDispatchPtr(Method(books, d::kAdd, {Missing()}));
}

IDispatchPtr SheetOf(IDispatch* book, long index) {
  IDispatchPtr sheets = Object(book, d::kWorksheets);
  return Object(sheets, d::kItem, {L(index)});
}

}  // namespace

void SetExpectedErrorSource(const wchar_t* source) { expected_source = source; }

void CheckApplicationAndWorkbooks(IDispatch* app) {
  // No workbook: ActiveWorkbook and ActiveSheet are Nothing, not failures.
  _variant_t none = Get(app, d::kActiveWorkbook);
  EXPECT_EQ(none.vt, VT_DISPATCH);
  EXPECT_EQ(none.pdispVal, nullptr);
  _variant_t no_sheet = Get(app, d::kActiveSheet);
  EXPECT_EQ(no_sheet.vt, VT_DISPATCH);
  EXPECT_EQ(no_sheet.pdispVal, nullptr);

  IDispatchPtr books = Object(app, d::kWorkbooks);
  EXPECT_EQ(static_cast<LONG>(Get(books, d::kCount)), 0);
  IDispatchPtr first = IDispatchPtr(Method(books, d::kAdd, {Missing()}));
  ASSERT_TRUE(first);
  EXPECT_EQ(Text(Get(first, d::kName)), L"Book1");
  IDispatchPtr sheets = Object(first, d::kWorksheets);
  EXPECT_EQ(static_cast<LONG>(Get(sheets, d::kCount)), 3);
  for (long i = 1; i <= 3; ++i)
    EXPECT_EQ(Text(Get(Object(sheets, d::kItem, {L(i)}), d::kName)), L"Sheet" + std::to_wstring(i));

  IDispatchPtr second = IDispatchPtr(Method(books, d::kAdd, {Missing()}));
  EXPECT_EQ(Text(Get(second, d::kName)), L"Book2");
  EXPECT_EQ(Text(Get(Object(app, d::kActiveWorkbook), d::kName)), L"Book2");
  EXPECT_EQ(Text(Get(Object(app, d::kActiveSheet), d::kName)), L"Sheet1");
  EXPECT_EQ(static_cast<LONG>(Get(books, d::kCount)), 2);
  EXPECT_EQ(Text(Get(Object(books, d::kItem, {L(1)}), d::kName)), L"Book1");
  EXPECT_EQ(Text(Get(Object(books, d::kItem, {S(L"book2")}), d::kName)), L"Book2");

  // Collections count from 1: 0 and beyond Count are "subscript out of range".
  ExpectRefused(Invoke(books, d::kItem, DISPATCH_PROPERTYGET, {L(0)}), DISP_E_BADINDEX);
  ExpectRefused(Invoke(books, d::kItem, DISPATCH_PROPERTYGET, {L(3)}), DISP_E_BADINDEX);
  ExpectRefused(Invoke(books, d::kItem, DISPATCH_PROPERTYGET, {S(L"Book9")}), DISP_E_BADINDEX);

  Put(app, d::kVisible, _variant_t(true));
  Put(app, d::kInteractive, _variant_t(true));
  // Activating the first workbook makes it the application's.
  Method(first, d::kActivate);
  EXPECT_EQ(Text(Get(Object(app, d::kActiveWorkbook), d::kName)), L"Book1");

  // The object identities the module asks for.
  IUnknown* face = nullptr;
  EXPECT_EQ(app->QueryInterface(IID__Application, reinterpret_cast<void**>(&face)), S_OK);
  if (face) face->Release();
}

void CheckWorkbookAndWorksheets(IDispatch* app) {
  IDispatchPtr book = NewBook(app);
  IDispatchPtr sheets = Object(book, d::kWorksheets);
  EXPECT_EQ(Text(Get(Object(book, d::kActiveSheet), d::kName)), L"Sheet1");

  // Make Sheet2 active; Add puts the new sheet before it and makes it active.
  Method(SheetOf(book, 2), d::kActivate);
  EXPECT_EQ(Text(Get(Object(book, d::kActiveSheet), d::kName)), L"Sheet2");
  IDispatchPtr added = IDispatchPtr(Method(sheets, d::kAdd, {Missing(), Missing(), Missing(), Missing()}));
  ASSERT_TRUE(added);
  EXPECT_EQ(Text(Get(added, d::kName)), L"Sheet4");
  EXPECT_EQ(static_cast<LONG>(Get(sheets, d::kCount)), 4);
  const wchar_t* order[] = {L"Sheet1", L"Sheet4", L"Sheet2", L"Sheet3"};
  for (long i = 1; i <= 4; ++i) EXPECT_EQ(Text(Get(SheetOf(book, i), d::kName)), order[i - 1]);
  EXPECT_EQ(Text(Get(Object(book, d::kActiveSheet), d::kName)), L"Sheet4");
  EXPECT_EQ(Text(Get(Object(app, d::kActiveSheet), d::kName)), L"Sheet4");
  ExpectRefused(Invoke(sheets, d::kItem, DISPATCH_PROPERTYGET, {L(5)}), DISP_E_BADINDEX);
  EXPECT_EQ(Text(Get(Object(sheets, d::kItem, {S(L"SHEET3")}), d::kName)), L"Sheet3");

  // A worksheet answers _Worksheet; a workbook does not.
  IDispatchPtr sheet = SheetOf(book, 1);
  IUnknown* face = nullptr;
  EXPECT_EQ(sheet->QueryInterface(IID__Worksheet, reinterpret_cast<void**>(&face)), S_OK);
  if (face) face->Release();
  face = nullptr;
  EXPECT_EQ(book->QueryInterface(IID__Worksheet, reinterpret_cast<void**>(&face)), E_NOINTERFACE);
  EXPECT_EQ(face, nullptr);
}

void CheckWorksheetMembers(IDispatch* app) {
  IDispatchPtr book = NewBook(app);
  IDispatchPtr sheet = SheetOf(book, 3);
  Put(sheet, d::kName, S(L"Blocks"));
  EXPECT_EQ(Text(Get(sheet, d::kName)), L"Blocks");
  Method(sheet, d::kActivate);
  EXPECT_EQ(Text(Get(Object(app, d::kActiveSheet), d::kName)), L"Blocks");
  EXPECT_EQ(Text(Get(Object(sheet, d::kParent), d::kName)), Text(Get(book, d::kName)));

  // Range with two cells in A1 form: the rectangle they span.
  IDispatchPtr range = Object(sheet, d::kRange, {S(L"B3"), S(L"D7")});
  ASSERT_TRUE(range);
  EXPECT_EQ(static_cast<LONG>(Get(range, d::kRow)), 3);
  EXPECT_EQ(static_cast<LONG>(Get(range, d::kColumn)), 2);
  // Item counts from the range's corner.
  IDispatchPtr inner = Object(range, d::kItem, {L(2), L(3)});
  EXPECT_EQ(static_cast<LONG>(Get(inner, d::kRow)), 4);
  EXPECT_EQ(static_cast<LONG>(Get(inner, d::kColumn)), 4);
  EXPECT_EQ(Text(Get(Object(inner, d::kWorksheet), d::kName)), L"Blocks");
  // One cell given twice, as the writer passes "A5","A5".
  IDispatchPtr a5 = Object(sheet, d::kRange, {S(L"A5"), S(L"A5")});
  EXPECT_EQ(static_cast<LONG>(Get(a5, d::kRow)), 5);
  // Cell1 alone, and a range object as Cell2.
  IDispatchPtr spanned = Object(sheet, d::kRange, {S(L"A1"), _variant_t(static_cast<IDispatch*>(inner))});
  Put(spanned, d::kValue, S(L"x"));
  EXPECT_EQ(Text(Get(Cell(sheet, 4, 4), d::kValue)), L"x");
  EXPECT_EQ(Text(Get(Cell(sheet, 1, 1), d::kValue)), L"x");
  ExpectRefused(Invoke(sheet, d::kRange, DISPATCH_PROPERTYGET, {S(L"A0")}));
  ExpectRefused(Invoke(sheet, d::kRange, DISPATCH_PROPERTYGET, {S(L"XFE1")}));

  // Columns then AutoFit: widths follow the displayed texts.
  Put(Cell(sheet, 2, 2), d::kValue, S(L"a rather long text in B2"));
  IDispatchPtr columns = Object(sheet, d::kColumns);
  Method(columns, d::kAutoFit);
  // AutoFit of a plain block is refused, as the spreadsheet refuses it.
  ExpectRefused(Invoke(range, d::kAutoFit, DISPATCH_METHOD));
  // The entire row of a cell can be fitted (row heights: nothing to do).
  Method(Object(inner, d::kEntireRow), d::kAutoFit);
}

void CheckRangeValues(IDispatch* app) {
  IDispatchPtr sheet = SheetOf(NewBook(app), 1);
  IDispatchPtr cell = Cell(sheet, 2, 3);
  _variant_t empty = Get(cell, d::kValue);
  EXPECT_EQ(empty.vt, VT_EMPTY);
  Put(cell, d::kValue, S(L"door"));
  EXPECT_EQ(Text(Get(cell, d::kValue)), L"door");
  EXPECT_EQ(Text(Get(cell, d::kText)), L"door");
  Put(cell, d::kValue, _variant_t(2.5));
  _variant_t number = Get(cell, d::kValue);
  EXPECT_EQ(number.vt, VT_R8);
  EXPECT_EQ(number.dblVal, 2.5);
  EXPECT_EQ(Text(Get(cell, d::kText)), L"2.5");
  Put(cell, d::kValue, _variant_t(true));
  EXPECT_EQ(Get(cell, d::kValue).vt, VT_BOOL);
  EXPECT_EQ(Text(Get(cell, d::kText)), L"TRUE");
  Put(cell, d::kValue, _variant_t());
  EXPECT_EQ(Get(cell, d::kValue).vt, VT_EMPTY);

  // A block: written and read as a two-dimensional array indexed (row, column) from 1.
  SAFEARRAYBOUND bounds[2] = {{2, 1}, {3, 1}};
  SAFEARRAY* block = SafeArrayCreate(VT_VARIANT, 2, bounds);
  for (LONG r = 1; r <= 2; ++r)
    for (LONG c = 1; c <= 3; ++c) {
      LONG index[2] = {r, c};
      _variant_t v(r == 2 && c == 3 ? L"12" : (L"r" + std::to_wstring(r) + L"c" + std::to_wstring(c)).c_str());
      SafeArrayPutElement(block, index, &v);
    }
  _variant_t array;
  array.vt = VT_ARRAY | VT_VARIANT;
  array.parray = block;
  IDispatchPtr target = Object(sheet, d::kRange, {S(L"B5"), S(L"D6")});
  Put(target, d::kValue, array);
  EXPECT_EQ(Text(Get(Cell(sheet, 5, 2), d::kValue)), L"r1c1");
  EXPECT_EQ(Text(Get(Cell(sheet, 6, 3), d::kValue)), L"r2c2");
  EXPECT_EQ(Get(Cell(sheet, 6, 4), d::kValue).vt, VT_R8);  // "12" typed under General

  _variant_t back = Get(Object(sheet, d::kRange, {S(L"B5"), S(L"E6")}), d::kValue);
  ASSERT_EQ(back.vt, VT_ARRAY | VT_VARIANT);
  EXPECT_EQ(SafeArrayGetDim(back.parray), 2u);
  LONG ub1 = 0, ub2 = 0, lb1 = 0;
  SafeArrayGetLBound(back.parray, 1, &lb1);
  SafeArrayGetUBound(back.parray, 1, &ub1);
  SafeArrayGetUBound(back.parray, 2, &ub2);
  EXPECT_EQ(lb1, 1);
  EXPECT_EQ(ub1, 2);
  EXPECT_EQ(ub2, 4);
  LONG at[2] = {1, 2};
  _variant_t element;
  SafeArrayGetElement(back.parray, at, &element);
  EXPECT_EQ(Text(element), L"r1c2");
  LONG past[2] = {2, 4};
  element.Clear();  // GetElement overwrites without freeing
  SafeArrayGetElement(back.parray, past, &element);
  EXPECT_EQ(element.vt, VT_EMPTY);

  // A one-dimensional array is one row; cells of the row beyond it get #N/A.
  SAFEARRAYBOUND row_bounds[1] = {{2, 0}};
  SAFEARRAY* row = SafeArrayCreate(VT_VARIANT, 1, row_bounds);
  for (LONG c = 0; c < 2; ++c) {
    _variant_t v((L"x" + std::to_wstring(c)).c_str());
    SafeArrayPutElement(row, &c, &v);
  }
  _variant_t row_value;
  row_value.vt = VT_ARRAY | VT_VARIANT;
  row_value.parray = row;
  Put(Object(sheet, d::kRange, {S(L"B8"), S(L"D8")}), d::kValue, row_value);
  EXPECT_EQ(Text(Get(Cell(sheet, 8, 2), d::kValue)), L"x0");
  EXPECT_EQ(Text(Get(Cell(sheet, 8, 3), d::kValue)), L"x1");
  EXPECT_EQ(Text(Get(Cell(sheet, 8, 4), d::kText)), L"#N/A");

  // A block's Text: the common text, or Null when the cells differ.
  EXPECT_EQ(Get(target, d::kText).vt, VT_NULL);
  IDispatchPtr blank = Object(sheet, d::kRange, {S(L"H1"), S(L"H9")});
  EXPECT_EQ(Text(Get(blank, d::kText)), L"");

  // The last cell of the sheet exists; one beyond does not.
  IDispatchPtr cells = Object(sheet, d::kCells);
  IDispatchPtr last = Object(cells, d::kItem, {L(1048576), L(16384)});
  Put(last, d::kValue, S(L"end"));
  EXPECT_EQ(Text(Get(last, d::kValue)), L"end");
  ExpectRefused(Invoke(cells, d::kItem, DISPATCH_PROPERTYGET, {L(1048577), L(1)}));
  ExpectRefused(Invoke(cells, d::kItem, DISPATCH_PROPERTYGET, {L(1), L(16385)}));
  ExpectRefused(Invoke(cells, d::kItem, DISPATCH_PROPERTYGET, {L(0), L(1)}));
  // The whole sheet is too large to read in one block.
  ExpectRefused(Invoke(cells, d::kValue, DISPATCH_PROPERTYGET));
}

void CheckArrayShapes(IDispatch* app) {
  // An array put into a range of another shape: a single row is repeated
  // down, a single column across, and cells beyond the array get #N/A.
  // Elements are "e<index>" for one dimension, "r<row>c<column>" for two.
  struct Case {
    const char* name;
    UINT dims;
    LONG rows, columns;  // of the array; rows is 1 for one dimension
    long range_rows, range_columns;
    std::vector<std::vector<std::wstring>> expected;
  };
  const std::wstring na = L"#N/A";
  const Case cases[] = {
      {"1-D into 1x3", 1, 1, 3, 1, 3, {{L"e0", L"e1", L"e2"}}},
      {"1-D into 3x3", 1, 1, 3, 3, 3, {{L"e0", L"e1", L"e2"}, {L"e0", L"e1", L"e2"}, {L"e0", L"e1", L"e2"}}},
      {"1-D narrower than 3x3", 1, 1, 2, 3, 3, {{L"e0", L"e1", na}, {L"e0", L"e1", na}, {L"e0", L"e1", na}}},
      {"1x3 into 3x3", 2, 1, 3, 3, 3,
       {{L"r1c1", L"r1c2", L"r1c3"}, {L"r1c1", L"r1c2", L"r1c3"}, {L"r1c1", L"r1c2", L"r1c3"}}},
      {"3x1 into 3x3", 2, 3, 1, 3, 3,
       {{L"r1c1", L"r1c1", L"r1c1"}, {L"r2c1", L"r2c1", L"r2c1"}, {L"r3c1", L"r3c1", L"r3c1"}}},
      {"2x2 into 3x3", 2, 2, 2, 3, 3, {{L"r1c1", L"r1c2", na}, {L"r2c1", L"r2c2", na}, {na, na, na}}},
  };
  IDispatchPtr sheet = SheetOf(NewBook(app), 1);
  long top = 1;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SAFEARRAY* array = nullptr;
    if (k.dims == 1) {
      SAFEARRAYBOUND bound = {static_cast<ULONG>(k.columns), 0};
      array = SafeArrayCreate(VT_VARIANT, 1, &bound);
      for (LONG c = 0; c < k.columns; ++c) {
        _variant_t v((L"e" + std::to_wstring(c)).c_str());
        SafeArrayPutElement(array, &c, &v);
      }
    } else {
      SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(k.rows), 1}, {static_cast<ULONG>(k.columns), 1}};
      array = SafeArrayCreate(VT_VARIANT, 2, bounds);
      for (LONG r = 1; r <= k.rows; ++r)
        for (LONG c = 1; c <= k.columns; ++c) {
          LONG index[2] = {r, c};
          _variant_t v((L"r" + std::to_wstring(r) + L"c" + std::to_wstring(c)).c_str());
          SafeArrayPutElement(array, index, &v);
        }
    }
    ASSERT_NE(array, nullptr);
    _variant_t value;
    value.vt = VT_ARRAY | VT_VARIANT;
    value.parray = array;
    const long left = 2;
    IDispatchPtr target = Object(sheet, d::kRange,
                                 {_variant_t(Cell(sheet, top, left).GetInterfacePtr()),
                                  _variant_t(Cell(sheet, top + k.range_rows - 1, left + k.range_columns - 1)
                                                 .GetInterfacePtr())});
    Put(target, d::kValue, value);
    // One row and one column around the range stay untouched.
    for (long r = 0; r <= k.range_rows; ++r)
      for (long c = 0; c <= k.range_columns; ++c) {
        std::wstring want = r < k.range_rows && c < k.range_columns ? k.expected[r][c] : L"";
        EXPECT_EQ(Text(Get(Cell(sheet, top + r, left + c), d::kText)), want) << "at " << r << "," << c;
      }
    top += k.range_rows + 2;
  }
}

void CheckRangeComments(IDispatch* app) {
  IDispatchPtr book = NewBook(app);
  IDispatchPtr sheet = SheetOf(book, 1);
  IDispatchPtr cell = Cell(sheet, 3, 1);
  // No comment: an empty pointer, not a failure.
  _variant_t none = Get(cell, d::kComment);
  EXPECT_EQ(none.vt, VT_DISPATCH);
  EXPECT_EQ(none.pdispVal, nullptr);

  IDispatchPtr comment = IDispatchPtr(Method(cell, d::kAddComment, {S(L"1F3")}));
  ASSERT_TRUE(comment);
  // A second AddComment on the same cell is refused.
  ExpectRefused(Invoke(cell, d::kAddComment, DISPATCH_METHOD, {S(L"other")}));

  IDispatchPtr again = Object(Cell(sheet, 3, 1), d::kComment);
  ASSERT_TRUE(again);
  EXPECT_EQ(Text(Method(again, d::kText, {Missing(), Missing(), Missing()})), L"1F3");
  // Text alone replaces; Start inserts; Start with Overwrite replaces from there.
  EXPECT_EQ(Text(Method(again, d::kText, {S(L"2A0"), Missing(), Missing()})), L"2A0");
  EXPECT_EQ(Text(Method(again, d::kText, {S(L"-"), L(2), Missing()})), L"2-A0");
  EXPECT_EQ(Text(Method(again, d::kText, {S(L"XY"), L(3), _variant_t(true)})), L"2-XY");
  EXPECT_EQ(Text(Method(comment, d::kText)), L"2-XY");  // all three left out by count
  Answer bad_start = Invoke(again, d::kText, DISPATCH_METHOD, {S(L"x"), L(0), Missing()});
  ExpectRefused(bad_start);
  // AddComment with the text left out gives an empty comment.
  IDispatchPtr bare = IDispatchPtr(Method(Cell(sheet, 4, 1), d::kAddComment, {Missing()}));
  EXPECT_EQ(Text(Method(bare, d::kText, {Missing(), Missing(), Missing()})), L"");
  // A sheet added before this one (before the active sheet) moves it on;
  // its comments still go to it, not to the sheet now in its place.
  IDispatchPtr(Method(Object(book, d::kWorksheets), d::kAdd, {Missing(), Missing(), Missing(), Missing()}));
  IDispatchPtr(Method(Cell(sheet, 5, 1), d::kAddComment, {S(L"moved on")}));
  IDispatchPtr moved = Object(Cell(SheetOf(book, 2), 5, 1), d::kComment);
  ASSERT_TRUE(moved);
  EXPECT_EQ(Text(Method(moved, d::kText)), L"moved on");
  EXPECT_EQ(Get(Cell(SheetOf(book, 1), 5, 1), d::kComment).pdispVal, nullptr);
}

void CheckRangeFormatting(IDispatch* app) {
  IDispatchPtr sheet = SheetOf(NewBook(app), 1);
  // Header row in bold across the row, as the writer sets it.
  Put(Cell(sheet, 5, 1), d::kValue, S(L"Block name"));
  IDispatchPtr row = Object(Object(sheet, d::kRange, {S(L"A5"), S(L"A5")}), d::kEntireRow);
  EXPECT_EQ(static_cast<LONG>(Get(row, d::kRow)), 5);
  EXPECT_EQ(static_cast<LONG>(Get(row, d::kColumn)), 1);
  Put(Object(row, d::kFont), d::kBold, _variant_t(true));
  // The number format of a number: "0.00" draws two decimals.
  IDispatchPtr cell = Cell(sheet, 6, 2);
  Put(cell, d::kNumberFormat, S(L"0.00"));
  Put(cell, d::kValue, _variant_t(3.14159));
  EXPECT_EQ(Text(Get(cell, d::kText)), L"3.14");
  // A put of Bold with a non-boolean text does not convert.
  Answer bad = Invoke(Object(row, d::kFont), d::kBold, DISPATCH_PROPERTYPUT, {S(L"maybe")});
  EXPECT_EQ(bad.hr, DISP_E_TYPEMISMATCH);
}

void CheckCallFailures(IDispatch* app) {
  IDispatchPtr sheet = SheetOf(NewBook(app), 1);
  IDispatchPtr cell = Cell(sheet, 1, 1);
  // Unknown member ids, and kinds a member is not.
  EXPECT_EQ(Invoke(app, 0x7FFF, DISPATCH_PROPERTYGET).hr, DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(Invoke(cell, d::kWorkbooks, DISPATCH_PROPERTYGET).hr, DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(Invoke(cell, d::kRow, DISPATCH_PROPERTYPUT, {L(3)}).hr, DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(Invoke(app, d::kVisible, DISPATCH_PROPERTYGET).hr, DISP_E_MEMBERNOTFOUND);
  // Bad argument types report which argument (index in rgvarg).
  IDispatchPtr cells = Object(sheet, d::kCells);
  Answer mismatch = Invoke(cells, d::kItem, DISPATCH_PROPERTYGET, {L(1), S(L"not a number")});
  EXPECT_EQ(mismatch.hr, DISP_E_TYPEMISMATCH);
  EXPECT_EQ(mismatch.arg_err, 0u);
  mismatch = Invoke(cells, d::kItem, DISPATCH_PROPERTYGET, {S(L"x"), L(1)});
  EXPECT_EQ(mismatch.hr, DISP_E_TYPEMISMATCH);
  EXPECT_EQ(mismatch.arg_err, 1u);
  // Numbers as texts convert, as automation converts them.
  EXPECT_EQ(static_cast<LONG>(Get(Object(cells, d::kItem, {S(L"7"), L(2)}), d::kRow)), 7);
  // A required argument left out, too few and too many arguments.
  EXPECT_EQ(Invoke(cells, d::kItem, DISPATCH_PROPERTYGET, {Missing(), L(1)}).hr, DISP_E_PARAMNOTOPTIONAL);
  EXPECT_EQ(Invoke(cells, d::kItem, DISPATCH_PROPERTYGET).hr, DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(Invoke(cell, d::kRow, DISPATCH_PROPERTYGET, {L(1)}).hr, DISP_E_BADPARAMCOUNT);
  // A put without its value.
  EXPECT_EQ(Invoke(cell, d::kValue, DISPATCH_PROPERTYPUT).hr, DISP_E_PARAMNOTOPTIONAL);
  // An object is no cell value.
  EXPECT_EQ(Invoke(cell, d::kValue, DISPATCH_PROPERTYPUT, {_variant_t(static_cast<IDispatch*>(sheet))}).hr,
            DISP_E_TYPEMISMATCH);
  // Worksheets.Add and Workbooks.Add with arguments given are refused.
  ExpectRefused(Invoke(Object(app, d::kWorkbooks), d::kAdd, DISPATCH_METHOD, {S(L"template.xltx")}));
}

void CheckSheetNameRules(IDispatch* app) {
  IDispatchPtr book = NewBook(app);
  IDispatchPtr sheet = SheetOf(book, 1);
  struct Case {
    const wchar_t* name;
    bool accepted;
  };
  const Case cases[] = {
      {L"Doors", true},
      {L"A", true},
      {L"1234567890123456789012345678901", true},    // 31 characters
      {L"12345678901234567890123456789012", false},  // 32
      {L"", false},
      {L"a:b", false},
      {L"a\\b", false},
      {L"a/b", false},
      {L"a?b", false},
      {L"a*b", false},
      {L"a[b", false},
      {L"a]b", false},
      {L"'quoted", false},
      {L"quoted'", false},
      {L"it's", true},
      {L"sheet2", false},  // Sheet2 exists, names compare ignoring case
      {L"SHEET3", false},
      {L"Türen & Fenster", true},
      {L"History", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.name));
    Answer a = Invoke(sheet, d::kName, DISPATCH_PROPERTYPUT, {S(c.name)});
    if (c.accepted) {
      EXPECT_EQ(a.hr, S_OK);
      EXPECT_EQ(Text(Get(sheet, d::kName)), c.name);
    } else {
      ExpectRefused(a);
      EXPECT_NE(Text(Get(sheet, d::kName)), c.name);
    }
  }
  // Its own name in another case is a rename, not a clash.
  Put(sheet, d::kName, S(L"Doors"));
  Put(sheet, d::kName, S(L"DOORS"));
  EXPECT_EQ(Text(Get(sheet, d::kName)), L"DOORS");
}

void CheckTypedInput(IDispatch* app) {
  IDispatchPtr sheet = SheetOf(NewBook(app), 1);
  // General: "007" written as a text becomes the number 7, shown "7".
  IDispatchPtr general = Cell(sheet, 1, 1);
  Put(general, d::kValue, S(L"007"));
  _variant_t v = Get(general, d::kValue);
  EXPECT_EQ(v.vt, VT_R8);
  EXPECT_EQ(v.dblVal, 7.0);
  EXPECT_EQ(Text(Get(general, d::kText)), L"7");
  // "@" first: the text stays "007".
  IDispatchPtr text = Cell(sheet, 1, 2);
  Put(text, d::kNumberFormat, S(L"@"));
  Put(text, d::kValue, S(L"007"));
  EXPECT_EQ(Text(Get(text, d::kValue)), L"007");
  EXPECT_EQ(Text(Get(text, d::kText)), L"007");
  // Other typed inputs under General.
  struct Case {
    const wchar_t* typed;
    VARTYPE vt;
    const wchar_t* shown;
  };
  const Case cases[] = {
      {L"1.5", VT_R8, L"1.5"},   {L"TRUE", VT_BOOL, L"TRUE"},   {L"false", VT_BOOL, L"FALSE"},
      {L"'007", VT_BSTR, L"007"}, {L"3/15/2023", VT_BSTR, L"3/15/2023"},
      {L"50%", VT_R8, L"50%"},    {L"#N/A", VT_ERROR, L"#N/A"}, {L"", VT_EMPTY, L""},
  };
  long column = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.typed));
    IDispatchPtr cell = Cell(sheet, 1, column++);
    Put(cell, d::kValue, S(c.typed));
    EXPECT_EQ(Get(cell, d::kValue).vt, c.vt);
    EXPECT_EQ(Text(Get(cell, d::kText)), c.shown);
  }
}

void CheckFormulas(IDispatch* app) {
  IDispatchPtr sheet = SheetOf(NewBook(app), 1);
  IDispatchPtr a1 = Cell(sheet, 1, 1), b1 = Cell(sheet, 1, 2);
  Put(a1, d::kValue, S(L"7"));
  Put(b1, d::kValue, S(L"=A1*2"));  // typed: a formula, calculated at once
  VARIANT v = Get(b1, d::kValue);
  EXPECT_EQ(v.vt, VT_R8);
  EXPECT_EQ(v.dblVal, 14.0);
  Put(a1, d::kFormula, S(L"=3+4*2"));  // and again when its input changes
  EXPECT_EQ(Get(b1, d::kValue).dblVal, 22.0);
  // A formula reads back as itself, a value as its text.
  EXPECT_EQ(Text(Get(b1, d::kFormula)), L"=A1*2");
  Put(a1, d::kValue, S(L"1.5"));
  EXPECT_EQ(Text(Get(a1, d::kFormula)), L"1.5");
  EXPECT_EQ(Get(b1, d::kValue).dblVal, 3.0);
}

}  // namespace sb::test
