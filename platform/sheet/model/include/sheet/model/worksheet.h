#pragma once
// One worksheet: its name, its cells (value, number format, bold), bold rows,
// comments, column widths. Cells are stored sparsely: an ordered map of the
// rows in use, each a vector of its cells in column order, so a sheet of
// 100,000 rows x 12 columns costs a few tens of bytes per cell besides its
// text, and rows written left to right append at the end.
//
// Addresses outside the sheet's limits are refused by every setter; getters
// answer an empty cell for them. Value changes (SetValue, SetInput, SetBlock)
// are reported to the application's change listener once per call, with the
// range written; format, bold, comment and width changes are not value
// changes and are not reported, as the spreadsheet's SheetChange is not fired
// for them. A worksheet is used from one thread at a time (the engine's).
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sheet/model/cell_ref.h"
#include "sheet/model/cell_value.h"
#include "sheet/model/comment.h"
#include "sheet/model/kept_content.h"
#include "sheet/model/status.h"

namespace sb::sheet {

class Workbook;

// One value to write: either exact (stored as it is) or typed (a text taken
// as the spreadsheet takes typed input, under the cell's number format).
struct CellInput {
  CellValue value;
  bool typed = false;
  static CellInput Exact(CellValue v) { return {std::move(v), false}; }
  static CellInput Typed(std::wstring_view text) { return {CellValue::Text(text), true}; }
};

class Worksheet {
 public:
  // What is stored for one cell. `format` indexes the sheet's format table
  // (0 is "General").
  struct CellData {
    CellValue value;
    std::uint32_t format = 0;
    // The file's cell format the cell was read with (0 for none): the rest
    // of its look (font, fill, border, alignment), which the model does not
    // hold, comes from it when the cell is written back.
    std::uint32_t style : 31 = 0;
    std::uint32_t bold : 1 = 0;
    // Nothing worth storing: no value, no format, no look.
    bool bare() const { return value.empty() && format == 0 && !bold && style == 0; }
  };
  struct Entry {
    std::int32_t column;
    CellData data;
  };
  using Row = std::vector<Entry>;  // ordered by column

  // The largest block a single format or bold call touches cell by cell;
  // larger ranges (other than whole rows for bold) are refused.
  static constexpr std::int64_t kMaxCellsPerCall = 1 << 22;

  explicit Worksheet(std::wstring name) : name_(std::move(name)) {}
  Worksheet(const Worksheet&) = delete;
  Worksheet& operator=(const Worksheet&) = delete;

  const std::wstring& name() const { return name_; }
  // Renames under the sheet-name rules (unique in the workbook it belongs to).
  Status Rename(std::wstring_view name);
  // The workbook this sheet belongs to; null once that workbook is closed.
  Workbook* parent() const { return parent_; }
  // Makes this the active sheet of its workbook and that workbook active.
  void Activate();

  // ---- values
  CellValue Value(CellRef c) const;
  Status SetValue(CellRef c, CellValue value);
  // Typed input under the cell's format (see typed_input.h); the cell may
  // take a number format with it ("50%").
  Status SetInput(CellRef c, std::wstring_view text);
  // Writes a block, `inputs` row by row, range.rows() * range.columns() of them;
  // reported once for the whole block.
  Status SetBlock(const RangeRef& range, std::vector<CellInput> inputs);
  // The displayed text (display_text.h).
  std::wstring Text(CellRef c) const;

  // ---- number formats
  const std::wstring& NumberFormat(CellRef c) const;
  Status SetNumberFormat(const RangeRef& range, std::wstring_view format);

  // ---- bold: a cell is bold when its row is bold or the cell itself is.
  bool Bold(CellRef c) const;
  bool RowBold(std::int32_t row) const { return bold_rows_.count(row) != 0; }
  // A range spanning all columns sets whole rows; anything else sets cells.
  // Clearing bold on whole rows clears it on their cells too.
  Status SetBold(const RangeRef& range, bool bold);
  const std::set<std::int32_t>& bold_rows() const { return bold_rows_; }

  // ---- comments
  const Comment* FindComment(CellRef c) const;
  // Refused when the cell has a comment already, as the spreadsheet refuses it.
  Status AddComment(CellRef c, std::wstring text, std::wstring author = {});
  // Comment.Text on the cell's comment (comment.h); refused without one.
  Result<std::wstring> EditCommentText(CellRef c, const std::optional<std::wstring>& text,
                                       std::optional<long> start, std::optional<bool> overwrite);
  Status DeleteComment(CellRef c);
  // Removes the comments of every cell of the range (Range.ClearComments).
  void ClearComments(const RangeRef& range);
  const std::map<CellRef, Comment>& comments() const { return comments_; }

  // ---- formulas (calculated by the workbook's formula engine, formula_engine.h)
  // A cell's formula as the file format writes it (UTF-8, without its "=");
  // null for a cell that holds a value. The cell's value is its last result.
  const std::string* Formula(CellRef c) const;
  // Typed input (SetInput) starting with "=" (and more) becomes the cell's
  // formula, calculated at once, except under the text format "@".
  const std::map<CellRef, std::string>& formulas() const { return formulas_; }
  // The file reader's way in: the cell's stored value stays its result
  // until a change calculates it.
  void LoadFormula(CellRef c, std::string utf8) { formulas_[c] = std::move(utf8); }

  // ---- column widths (column_width.h)
  double ColumnWidth(std::int32_t column) const;
  // 0 to 255; refused otherwise or for a column outside the sheet.
  Status SetColumnWidth(std::int32_t column, double width);
  // Fits every column of the span that shows a text to its widest text;
  // columns showing nothing keep their width.
  Status AutoFitColumns(std::int32_t first_column, std::int32_t last_column);
  const std::map<std::int32_t, double>& column_widths() const { return widths_; }

  // The smallest range holding every stored cell, bold row and comment;
  // nothing for an untouched sheet.
  std::optional<RangeRef> UsedRange() const;

  // ---- direct access for the file writer and the engine's block reads
  const std::map<std::int32_t, Row>& rows() const { return rows_; }
  const CellData* FindCell(CellRef c) const;
  const std::wstring& FormatText(std::uint32_t id) const { return formats_[id]; }
  std::uint32_t InternFormat(std::wstring_view format);
  // Stores one cell exactly, without typed-input rules and without a change
  // report: the file reader's way in. The cell must be valid.
  void LoadCell(CellRef c, CellData data);

  // ---- what a save must write anew
  // Counters that move on every change of the cells (values, formats, bold,
  // bold rows), of the comments and of the column widths: a file writer
  // compares them with the counts it saw when it read the sheet.
  std::uint64_t cells_revision() const { return cells_revision_; }
  std::uint64_t comments_revision() const { return comments_revision_; }
  std::uint64_t columns_revision() const { return columns_revision_; }
  // What the file held of this sheet beyond the model; null for a new sheet.
  const std::shared_ptr<const KeptContent>& kept() const { return kept_; }
  void set_kept(std::shared_ptr<const KeptContent> kept) { kept_ = std::move(kept); }

 private:
  friend class Workbook;
  friend class FormulaEngine;
  CellData* MutableCell(CellRef c);  // creates it
  // A formula's new result, kept with the cell's format (no change report:
  // the spreadsheet reports the written cells, not their dependants).
  void StoreResult(CellRef c, CellValue value);
  void StoreValue(CellRef c, CellInput&& input);
  void StoreTyped(CellRef c, std::wstring_view text);
  // The same for a typed text already held as a value (SetBlock's inputs).
  void StoreTyped(CellRef c, CellValue&& text);
  void EraseRow(std::map<std::int32_t, Row>::iterator r);
  void DropIfBare(CellRef c);
  void Notify(const RangeRef& range);

  std::wstring name_;
  Workbook* parent_ = nullptr;
  std::map<std::int32_t, Row> rows_;
  std::map<std::int32_t, Row>::iterator last_row_ = rows_.end();
  std::vector<std::wstring> formats_{L"General"};
  std::uint32_t text_format_ = 0;  // the id of "@" once interned (0: not yet)
  std::unordered_map<std::wstring, std::uint32_t> format_ids_{{L"General", 0}};
  std::set<std::int32_t> bold_rows_;
  std::map<CellRef, Comment> comments_;
  std::map<std::int32_t, double> widths_;
  std::map<CellRef, std::string> formulas_;
  std::uint64_t cells_revision_ = 0;
  std::uint64_t comments_revision_ = 0;
  std::uint64_t columns_revision_ = 0;
  std::shared_ptr<const KeptContent> kept_;
};

}  // namespace sb::sheet
