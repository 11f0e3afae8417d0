#pragma once
// Every member of the spreadsheet's object model the module calls, one named
// entry each: its DISPID, the object it belongs to, its name, its kind, its
// arguments in declared order and the type its result is asked in. The
// export, the import, the live link and the test command call these and no
// others, always through CallMember (excel_call.h).
#include "com/dispatch.h"
#include "com/variant.h"

struct ExcelMember {
  DISPID dispid;
  const wchar_t* object;  // as the object model names it
  const wchar_t* member;
  WORD kind;              // DISPATCH_METHOD, DISPATCH_PROPERTYGET or DISPATCH_PROPERTYPUT
  // One VARTYPE per argument, in declared order (a put's value last); the
  // values follow CallMember as _com_dispatch_method takes them.
  const wchar_t* arguments;
  VARTYPE result;         // VT_EMPTY: no result asked
};

namespace xl {

// Argument strings: one character per argument, its VARTYPE.
#define SB_XL_V L"\x000C"  // VT_VARIANT
#define SB_XL_B L"\x000B"  // VT_BOOL
#define SB_XL_S L"\x0008"  // VT_BSTR

inline constexpr ExcelMember RangeValueGet{0x6, L"Range", L"Value", DISPATCH_PROPERTYGET, L"", VT_VARIANT};
inline constexpr ExcelMember RangeValuePut{0x6, L"Range", L"Value", DISPATCH_PROPERTYPUT, SB_XL_V, VT_EMPTY};
inline constexpr ExcelMember FontBoldPut{0x60, L"Font", L"Bold", DISPATCH_PROPERTYPUT, SB_XL_B, VT_EMPTY};
inline constexpr ExcelMember NameGet{0x6E, L"Workbook, Worksheet", L"Name", DISPATCH_PROPERTYGET, L"", VT_BSTR};
inline constexpr ExcelMember RangeClearComments{0x71, L"Range", L"ClearComments", DISPATCH_METHOD, L"", VT_EMPTY};
inline constexpr ExcelMember WorksheetNamePut{0x6E, L"Worksheet", L"Name", DISPATCH_PROPERTYPUT, SB_XL_S, VT_EMPTY};
inline constexpr ExcelMember CountGet{0x76, L"Workbooks, Worksheets", L"Count", DISPATCH_PROPERTYGET, L"", VT_I4};
inline constexpr ExcelMember RangeTextGet{0x8A, L"Range", L"Text", DISPATCH_PROPERTYGET, L"", VT_VARIANT};
inline constexpr ExcelMember CommentText{0x8A, L"Comment", L"Text", DISPATCH_METHOD, SB_XL_V SB_XL_V SB_XL_V, VT_BSTR};
inline constexpr ExcelMember RangeFontGet{0x92, L"Range", L"Font", DISPATCH_PROPERTYGET, L"", VT_DISPATCH};
inline constexpr ExcelMember WorksheetParentGet{0x96, L"Worksheet", L"Parent", DISPATCH_PROPERTYGET, L"", VT_DISPATCH};
inline constexpr ExcelMember RangeItemGet{0xAA, L"Range", L"Item", DISPATCH_PROPERTYGET, SB_XL_V SB_XL_V, VT_VARIANT};
inline constexpr ExcelMember CollectionItemGet{0xAA, L"Workbooks, Worksheets", L"Item", DISPATCH_PROPERTYGET, SB_XL_V,
                                               VT_DISPATCH};
inline constexpr ExcelMember WorkbooksAdd{0xB5, L"Workbooks", L"Add", DISPATCH_METHOD, SB_XL_V, VT_DISPATCH};
inline constexpr ExcelMember WorksheetsAdd{0xB5, L"Worksheets", L"Add", DISPATCH_METHOD,
                                           SB_XL_V SB_XL_V SB_XL_V SB_XL_V, VT_DISPATCH};
inline constexpr ExcelMember RangeNumberFormatPut{0xC1, L"Range", L"NumberFormat", DISPATCH_PROPERTYPUT, SB_XL_V,
                                                  VT_EMPTY};
inline constexpr ExcelMember WorksheetRangeGet{0xC5, L"Worksheet", L"Range", DISPATCH_PROPERTYGET, SB_XL_V SB_XL_V,
                                               VT_DISPATCH};
inline constexpr ExcelMember RangeAddressGet{0xEC, L"Range", L"Address", DISPATCH_PROPERTYGET, L"", VT_BSTR};
inline constexpr ExcelMember RangeAutoFit{0xED, L"Range", L"AutoFit", DISPATCH_METHOD, L"", VT_EMPTY};
inline constexpr ExcelMember WorksheetCellsGet{0xEE, L"Worksheet", L"Cells", DISPATCH_PROPERTYGET, L"", VT_DISPATCH};
inline constexpr ExcelMember RangeColumnGet{0xF0, L"Range", L"Column", DISPATCH_PROPERTYGET, L"", VT_I4};
inline constexpr ExcelMember WorksheetColumnsGet{0xF1, L"Worksheet", L"Columns", DISPATCH_PROPERTYGET, L"",
                                                 VT_DISPATCH};
inline constexpr ExcelMember RangeEntireRowGet{0xF7, L"Range", L"EntireRow", DISPATCH_PROPERTYGET, L"", VT_DISPATCH};
inline constexpr ExcelMember RangeRowGet{0x101, L"Range", L"Row", DISPATCH_PROPERTYGET, L"", VT_I4};
inline constexpr ExcelMember Activate{0x130, L"Workbook, Worksheet", L"Activate", DISPATCH_METHOD, L"", VT_EMPTY};
inline constexpr ExcelMember ActiveSheetGet{0x133, L"Application, Workbook", L"ActiveSheet", DISPATCH_PROPERTYGET, L"",
                                            VT_DISPATCH};
inline constexpr ExcelMember ActiveWorkbookGet{0x134, L"Application", L"ActiveWorkbook", DISPATCH_PROPERTYGET, L"",
                                               VT_DISPATCH};
inline constexpr ExcelMember RangeWorksheetGet{0x15C, L"Range", L"Worksheet", DISPATCH_PROPERTYGET, L"", VT_DISPATCH};
inline constexpr ExcelMember InteractivePut{0x169, L"Application", L"Interactive", DISPATCH_PROPERTYPUT, SB_XL_B,
                                            VT_EMPTY};
inline constexpr ExcelMember WorksheetUsedRangeGet{0x19C, L"Worksheet", L"UsedRange", DISPATCH_PROPERTYGET, L"",
                                                   VT_DISPATCH};
inline constexpr ExcelMember WorkbookWorksheetsGet{0x1EE, L"Workbook", L"Worksheets", DISPATCH_PROPERTYGET, L"",
                                                   VT_DISPATCH};
inline constexpr ExcelMember VisiblePut{0x22E, L"Application", L"Visible", DISPATCH_PROPERTYPUT, SB_XL_B, VT_EMPTY};
inline constexpr ExcelMember WorkbooksGet{0x23C, L"Application", L"Workbooks", DISPATCH_PROPERTYGET, L"", VT_DISPATCH};
inline constexpr ExcelMember RangeCommentGet{0x38E, L"Range", L"Comment", DISPATCH_PROPERTYGET, L"", VT_DISPATCH};
inline constexpr ExcelMember RangeAddComment{0x56D, L"Range", L"AddComment", DISPATCH_METHOD, SB_XL_V, VT_DISPATCH};

#undef SB_XL_V
#undef SB_XL_B
#undef SB_XL_S

// Every entry above, in the table's order (for checks over the whole table).
inline constexpr const ExcelMember* kAllMembers[] = {
    &RangeValueGet,      &RangeValuePut,        &FontBoldPut,       &NameGet,          &WorksheetNamePut,
    &CountGet,           &RangeTextGet,         &CommentText,       &RangeFontGet,     &WorksheetParentGet,
    &RangeItemGet,       &CollectionItemGet,    &WorkbooksAdd,      &WorksheetsAdd,    &RangeNumberFormatPut,
    &WorksheetRangeGet,  &RangeAutoFit,         &WorksheetCellsGet, &RangeColumnGet,   &WorksheetColumnsGet,
    &RangeEntireRowGet,  &RangeRowGet,          &Activate,          &ActiveSheetGet,   &ActiveWorkbookGet,
    &RangeWorksheetGet,  &InteractivePut,       &WorkbookWorksheetsGet, &VisiblePut,   &WorkbooksGet,
    &RangeCommentGet,    &RangeAddComment,      &RangeClearComments, &RangeAddressGet,
    &WorksheetUsedRangeGet,
};

}  // namespace xl
