#pragma once
// Cell and range addresses. Rows and columns count from 1, as the automation
// interface counts them; the limits are those of the .xlsx generation of the
// spreadsheet (1,048,576 rows, 16,384 columns = column XFD). A cell outside
// them does not exist: every entry point refuses it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/sheet_grid.h"
#include "sheet/model/status.h"

namespace sb::sheet {

inline constexpr std::int32_t kMaxRows = sb::kSheetRows;
inline constexpr std::int32_t kMaxColumns = sb::kSheetColumns;

struct CellRef {
  std::int32_t row = 1;
  std::int32_t column = 1;
  friend bool operator==(const CellRef&, const CellRef&) = default;
  friend auto operator<=>(const CellRef&, const CellRef&) = default;  // row-major order
};

// A rectangle of cells, both corners included; first is the top-left corner.
struct RangeRef {
  CellRef first;
  CellRef last;
  friend bool operator==(const RangeRef&, const RangeRef&) = default;

  std::int32_t rows() const { return last.row - first.row + 1; }
  std::int32_t columns() const { return last.column - first.column + 1; }
  bool single() const { return first == last; }
  bool contains(CellRef c) const {
    return c.row >= first.row && c.row <= last.row && c.column >= first.column && c.column <= last.column;
  }
  static RangeRef Cell(CellRef c) { return {c, c}; }
  // The smallest range holding both (corners in any order).
  static RangeRef Spanning(CellRef a, CellRef b);
  static RangeRef WholeSheet() { return {{1, 1}, {kMaxRows, kMaxColumns}}; }
};

bool IsValidCell(CellRef c);
bool IsValidRange(const RangeRef& r);
// Refusal with the reason when the cell lies beyond the sheet's limits.
Status CheckCell(CellRef c);

// "A", "Z", "AA", ..., "XFD". Column must be valid.
using sb::ColumnLetters;
// "B7". The cell must be valid.
std::wstring FormatA1(CellRef c);
// "A1" for one cell, "A1:C3" otherwise.
std::wstring FormatA1(const RangeRef& r);

// Parses one cell in A1 form: letters then digits, letters in either case,
// "$" tolerated before the letters and before the digits ("$A$1", "A$1").
// Surrounding blanks, a missing part, a zero row, extra characters or a cell
// beyond the limits are refused with the reason.
Result<CellRef> ParseA1(std::wstring_view text);
// "A1" or "A1:C3" (corners in any order).
Result<RangeRef> ParseA1Range(std::wstring_view text);

}  // namespace sb::sheet
