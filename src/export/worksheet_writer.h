#pragma once
// The worksheet writer: rows at CurrentRow into the active worksheet of the
// running spreadsheet, and the worksheet services the export needs. Every
// spreadsheet failure is raised as _com_error and ends the export command;
// the command wrapper reports it.
#include <optional>
#include <string>
#include <vector>

#include "excel/excel_objects.h"
#include "export/sheet_names.h"
#include "settings/transfer_settings.h"

using RowTexts = std::vector<std::wstring>;

// Blocks (the product's): value rows that follow each other go as one block
// (one range, one "@" format put, one two-dimensional value put) and a
// header row's texts as one range. CellByCell: one cell at a time, two calls
// a cell, each row written when it is handed over. Both give the same
// worksheet.
enum class WorksheetWriting { Blocks, CellByCell };

// One export's hold on the spreadsheet: attached once for all its rows.
// Value rows are gathered while they follow each other on the sheet with
// the same number of cells and written as one block, before anything else
// reaches the sheet through the writer and at Flush. A block the
// spreadsheet refuses is written again row by row, so that the rows before
// the refused one are there and the failure is the one a row-by-row writer
// meets. The active worksheet is read once and again after
// AddBlockWorksheet; a user switching sheets during an export is not
// followed.
class SheetWriter {
 public:
  explicit SheetWriter(ExcelAppPtr app, WorksheetWriting writing = WorksheetWriting::Blocks);
  // Writes what is still gathered only when a failure unwinds past the
  // writer (that failure is the one reported); every other way calls Flush.
  ~SheetWriter();
  SheetWriter(const SheetWriter&) = delete;
  SheetWriter& operator=(const SheetWriter&) = delete;

  ExcelAppPtr& app() { return app_; }

  // As the free WriteRow below; a value row may reach the sheet only at the
  // next call of this writer (Flush at the latest). `cells` is taken (a
  // value row is kept until then).
  void WriteRow(bool headerMode, const TransferSettings& settings, RowTexts cells, const RowTexts& keys = {});
  // As the free AddBlockWorksheet, after the gathered rows are written. The
  // workbook's sheet names are read at the first call only: an export
  // writes into one workbook.
  WorksheetPtr AddBlockWorksheet(WorkbookPtr& workbook, const std::wstring& blockName);
  // As the free AutoFitColumns, after the gathered rows are written.
  void AutoFitColumns();
  // Writes the gathered rows.
  void Flush();
  // The name of the sheet the rows go to now.
  std::wstring SheetName();

 private:
  struct Pending {
    LONG firstRow = 0;
    std::size_t width = 0;  // cell texts a row, the handle not counted
    bool asText = false;
    std::vector<RowTexts> rows;  // ValueCells: the handle first
  };

  WorksheetPtr& Sheet();
  RangePtr& Grid();
  bool Joins(const TransferSettings& settings, const RowTexts& cells) const;
  void WriteBlock(const Pending& block);
  void WriteOneRow(bool headerMode, bool asText, const RowTexts& cells, const RowTexts& keys, LONG row);

  ExcelAppPtr app_;
  WorksheetWriting writing_;
  WorksheetPtr sheet_;  // the active sheet, read when first needed
  RangePtr grid_;       // its Cells
  Pending pending_;
  std::optional<SheetNames> names_;
};

// Writes one row at CurrentRow of the active worksheet and advances
// CurrentRow. Header mode: `keys[i]` (when not empty) becomes the comment of
// column i + 1, `cells` fill columns 1, 2, ... and the whole worksheet row is
// made bold. Value mode: `cells[0]` (the handle) becomes the comment of
// column 1 and `cells[1..]` fill columns 1, 2, .... A comment already on a
// cell gets its text replaced. With `AsText` each written cell is formatted
// "@" first. No running spreadsheet: nothing happens, CurrentRow included.
void WriteRow(bool headerMode, const TransferSettings& settings, const RowTexts& cells, const RowTexts& keys = {});

// The first row of the workbook's active sheet whose first 255 displayed
// cell texts are all empty, looking at every row of the sheet; 1 when there
// is no active sheet or no such row.
[[nodiscard]] LONG FindNextBlankRow(WorkbookPtr& workbook);

// Adds a worksheet (where and named as the spreadsheet decides), renames it
// to `blockName` unless a worksheet of the workbook already has that name in
// any case (the spreadsheet's Unicode case folding), and activates it. A
// name the spreadsheet refuses is reported (the COM failure box) and the
// sheet keeps its own name; the export goes on.
WorksheetPtr AddBlockWorksheet(WorkbookPtr& workbook, const std::wstring& blockName);
// The same against names known already.
WorksheetPtr AddBlockWorksheet(WorkbookPtr& workbook, const std::wstring& blockName, SheetNames& names);

// Fits the widths of all columns of the active sheet; nothing without a
// running spreadsheet.
void AutoFitColumns();
