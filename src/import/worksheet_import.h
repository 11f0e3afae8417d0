#pragma once
// The worksheet import: rows the export wrote, perhaps edited since, read
// back from the running spreadsheet into the drawing.
#include "excel/excel_objects.h"
#include "import/import_report.h"
#include "settings/transfer_settings.h"

// How ImportWorksheet reads the worksheet and applies its rows. Both give the
// same drawing: Batched reads the header row once per header row found and
// data rows as blocks of range values, and applies a row with one open of
// its reference (ApplyReferenceChanges); CellByCell reads every cell and its
// header cell on their own, for every data row, and applies each of a row's
// operations on its own (kept to show that the two agree).
enum class WorksheetReading { Batched, CellByCell };

// The handler of the keyword "Import": the active worksheet, or with
// ImportSettings 1 every worksheet of the active workbook. Nothing happens
// when no spreadsheet runs. A failed spreadsheet call raises _com_error,
// which ends the import (the command wrapper reports it); rows already
// applied stay. Always false.
bool ImportFromExcel();
// The same with a chosen way of reading (ImportFromExcel reads Batched).
bool ImportFromExcelReading(WorksheetReading reading);

// Imports one worksheet (an empty pointer raises E_POINTER on the first
// call): finds the header row by "Block name" at or after StartRow and each
// data row by the handle comment on its first cell, and applies each data
// row to the reference of that handle (the import group of `settings`, and
// JTSK for how the coordinates were written). The rows are counted into
// `tally` when given. A cell whose value is too large to be read (a text
// over the size limit of one call to the spreadsheet) is left out of its
// row, and named in the tally ("Sheet!B7"), whose line says so.
void ImportWorksheet(WorksheetPtr sheet, const TransferSettings& settings,
                     WorksheetReading reading = WorksheetReading::Batched, ImportTally* tally = nullptr);
