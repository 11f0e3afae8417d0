#pragma once
// The identities of the spreadsheet's automation objects: the class id and
// ProgID of the application, the interface ids callers ask for, the event
// interface, and the member ids (DISPIDs) its objects answer.
//
// The member ids are the published ones of the spreadsheet's object model,
// and only those callers here use are answered; every other id answers
// DISP_E_MEMBERNOTFOUND.
#include "com/dispatch.h"
#include "com/guid.h"

namespace sb::sheet::engine {

// {00024500-0000-0000-C000-000000000046}
inline constexpr CLSID CLSID_Application = {0x00024500, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr wchar_t kProgId[] = L"Excel.Application";

// {000208D5-0000-0000-C000-000000000046}
inline constexpr IID IID__Application = {0x000208D5, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
// {000208DA-0000-0000-C000-000000000046}
inline constexpr IID IID__Workbook = {0x000208DA, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
// {000208D8-0000-0000-C000-000000000046}
inline constexpr IID IID__Worksheet = {0x000208D8, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
// The application's event dispinterface AppEvents.
// {00024413-0000-0000-C000-000000000046}
inline constexpr IID DIID_AppEvents = {0x00024413, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// The code the spreadsheet gives (as EXCEPINFO's scode) for every refused
// operation.
inline constexpr HRESULT kRefused = static_cast<HRESULT>(0x800A03ECL);
// The source text of the automation exceptions.
inline constexpr wchar_t kErrorSource[] = L"sbsheet";

namespace dispid {
inline constexpr DISPID kValue = 0x06;
inline constexpr DISPID kBold = 0x60;
inline constexpr DISPID kClearComments = 0x71;
inline constexpr DISPID kName = 0x6E;
inline constexpr DISPID kCount = 0x76;
inline constexpr DISPID kText = 0x8A;  // Range.Text (get), Comment.Text (method)
inline constexpr DISPID kFont = 0x92;
inline constexpr DISPID kParent = 0x96;
inline constexpr DISPID kItem = 0xAA;
inline constexpr DISPID kAdd = 0xB5;
inline constexpr DISPID kNumberFormat = 0xC1;
inline constexpr DISPID kRange = 0xC5;
inline constexpr DISPID kAddress = 0xEC;
inline constexpr DISPID kAutoFit = 0xED;
inline constexpr DISPID kCells = 0xEE;
inline constexpr DISPID kColumn = 0xF0;
inline constexpr DISPID kColumns = 0xF1;
inline constexpr DISPID kEntireRow = 0xF7;
inline constexpr DISPID kRow = 0x101;
inline constexpr DISPID kFormula = 0x105;
inline constexpr DISPID kActivate = 0x130;
inline constexpr DISPID kActiveSheet = 0x133;
inline constexpr DISPID kActiveWorkbook = 0x134;
inline constexpr DISPID kWorksheet = 0x15C;
inline constexpr DISPID kInteractive = 0x169;
inline constexpr DISPID kUsedRange = 0x19C;
inline constexpr DISPID kWorksheets = 0x1EE;
inline constexpr DISPID kVisible = 0x22E;
inline constexpr DISPID kWorkbooks = 0x23C;
inline constexpr DISPID kComment = 0x38E;
inline constexpr DISPID kAddComment = 0x56D;
// AppEvents
inline constexpr DISPID kSheetChange = 0x61C;
}  // namespace dispid

}  // namespace sb::sheet::engine
