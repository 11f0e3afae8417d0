#pragma once
// The spreadsheet's worksheet grid as the module addresses it: how far its
// rows and columns go, and how a column is named in a cell address.
#include <string>

#include "win/windows.h"

// The rows and columns of a worksheet of the spreadsheet's current file
// format (a workbook of the older format holds fewer; rows past its end are
// simply empty to the import).
inline constexpr LONG kSheetRows = 1048576;
inline constexpr LONG kSheetColumns = 16384;

// "A", ..., "Z", "AA", ... for columns from 1.
inline std::wstring ColumnLetters(LONG column) {
  std::wstring letters;
  for (; column > 0; column = (column - 1) / 26) letters.insert(letters.begin(), wchar_t(L'A' + (column - 1) % 26));
  return letters;
}
