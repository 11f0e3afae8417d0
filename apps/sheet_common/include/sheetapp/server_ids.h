#pragma once
// The server's own automation object: what the programs' commands need beyond
// the spreadsheet's member table (open and save files, a person's edit, edit
// mode, quit, and what `get` and `show` print). It is a separate running
// object under a class id of its own, so the application object answers
// exactly the member table and nothing more.
#include "com/dispatch.h"
#include "com/guid.h"

namespace sb::sheetapp {

// {9F4B7E21-6A3C-4D58-B0E2-3C71A8D45F96}
inline constexpr CLSID CLSID_SheetServer = {
    0x9F4B7E21, 0x6A3C, 0x4D58, {0xB0, 0xE2, 0x3C, 0x71, 0xA8, 0xD4, 0x5F, 0x96}};

// Member ids, well away from the spreadsheet's own.
namespace server_dispid {
inline constexpr DISPID kOpen = 0x10001;          // method Open(path) -> the workbook's name
inline constexpr DISPID kSave = 0x10002;          // method Save(book, path) -> warnings, a line each
inline constexpr DISPID kEdit = 0x10003;          // method Edit(book, sheet, cell, text): a person's typed entry
inline constexpr DISPID kNumberFormat = 0x10004;  // get NumberFormat(book, sheet, cell) -> text
inline constexpr DISPID kUsedRange = 0x10005;     // get UsedRange(book, sheet) -> "A1:C9", "" when untouched
inline constexpr DISPID kDisplayTexts = 0x10006;  // get DisplayTexts(book, sheet, range) -> 2-D array of texts
inline constexpr DISPID kComments = 0x10007;      // get Comments(book, sheet, range) -> 2-D array, text or empty
inline constexpr DISPID kEditMode = 0x10008;      // put EditMode(bool)
inline constexpr DISPID kQuit = 0x10009;          // method Quit()
inline constexpr DISPID kUnsaved = 0x1000A;       // get Unsaved -> the names of workbooks
                                                  // with unsaved changes, one a line
inline constexpr DISPID kClose = 0x1000B;         // method Close(book): closed without saving
inline constexpr DISPID kBold = 0x1000C;          // get Bold(book, sheet, range) -> 2-D array of booleans
inline constexpr DISPID kColumnWidths = 0x1000D;  // get ColumnWidths(book, sheet, range) -> 1 x n array of widths
}  // namespace server_dispid

}  // namespace sb::sheetapp
