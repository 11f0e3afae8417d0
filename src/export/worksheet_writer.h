#pragma once
// The worksheet writer: rows at CurrentRow into the active worksheet of the
// running spreadsheet, and the worksheet services the export needs. Every
// spreadsheet failure is raised as _com_error and ends the export command;
// the command wrapper reports it.
#include <string>
#include <vector>

#include "excel/excel_objects.h"
#include "settings/transfer_settings.h"

using RowTexts = std::vector<std::wstring>;

// False (the default): the texts of a row go as one range, its "@" format
// in one put and its texts as one block. True: one cell at a time, two
// calls a cell. Both give the same worksheet.
extern bool ExportWritesCellByCell;

// Writes one row at CurrentRow of the active worksheet and advances
// CurrentRow. Header mode: `keys[i]` (when not empty) becomes the comment of
// column i + 1, `cells` fill columns 1, 2, ... and the whole worksheet row is
// made bold. Value mode: `cells[0]` (the handle) becomes the comment of
// column 1 and `cells[1..]` fill columns 1, 2, .... A comment already on a
// cell gets its text replaced. With `AsText` each written cell is formatted
// "@" first. No running spreadsheet: nothing happens, CurrentRow included.
void WriteRow(bool headerMode, const TransferSettings& settings, const RowTexts& cells, const RowTexts& keys = {});

// The first row of the workbook's active sheet whose first 255 displayed
// cell texts are all empty, looking at rows 1 to 65535; 1 when there is no
// active sheet or no such row.
[[nodiscard]] LONG FindNextBlankRow(WorkbookPtr& workbook);

// Adds a worksheet (where and named as the spreadsheet decides), renames it
// to `blockName` unless a worksheet of the workbook already has that name in
// any case, and activates it.
WorksheetPtr AddBlockWorksheet(WorkbookPtr& workbook, const std::wstring& blockName);

// Fits the widths of all columns of the active sheet; nothing without a
// running spreadsheet.
void AutoFitColumns();
