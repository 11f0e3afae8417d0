#pragma once
// The spreadsheet's worksheet grid as the module addresses it: how far its
// rows and columns go, and how a column is named in a cell address.
#include "base/sheet_grid.h"
#include "win/windows.h"

// The rows and columns of a worksheet of the spreadsheet's current file
// format (a workbook of the older format holds fewer; rows past its end are
// simply empty to the import), and a column's letters.
using sb::ColumnLetters;
using sb::kSheetColumns;
using sb::kSheetRows;

// The last start row and column the options accept: the grid of the older
// file format, which every workbook has.
inline constexpr LONG kOptionsLastRow = 65536;
inline constexpr LONG kOptionsLastColumn = 256;
