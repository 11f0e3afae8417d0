/*
 * Turns a range address into numeric cell blocks, and cuts a block down to the cells worth
 * reading. BlocksOfAddress splits at commas, then at the colon, and ReadCorner parses each side;
 * one unreadable area discards the whole result. A part left out travels as 0 until it is widened
 * to the sheet's full extent.
 */
#include "livelink/range_address.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "excel/sheet_limits.h"

namespace {

// A corner of an area: both parts for a cell ("$B$2"), the column alone for
// whole columns ("$B"), the row alone for whole rows ("$2"); 0 for a part
// left out.
struct Corner {
  LONG column = 0, row = 0;
};

std::optional<Corner> ReadCorner(std::wstring_view text) {
  std::size_t i = 0;
  long long column = 0, row = 0;
  if (i < text.size() && text[i] == L'$') ++i;
  for (; i < text.size() && ((text[i] >= L'A' && text[i] <= L'Z') || (text[i] >= L'a' && text[i] <= L'z')); ++i) {
    // Base 26 with A as 1, lower case folded in by the 0x20 bit: AB gives 1, then 1 * 26 + 2 = 28.
    column = column * 26 + ((text[i] | 0x20) - L'a' + 1);
    // Checked at each letter, so a long run stops before the number can overflow.
    if (column > kSheetColumns) return std::nullopt;
  }
  if (i < text.size() && text[i] == L'$') ++i;
  for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
    row = row * 10 + (text[i] - L'0');
    if (row > kSheetRows) return std::nullopt;
  }
  if (i != text.size() || (column == 0 && row == 0)) return std::nullopt;
  const bool digits = text.find_first_of(L"0123456789") != std::wstring_view::npos;
  if (digits && row == 0) return std::nullopt;  // row 0
  return Corner{LONG(column), LONG(row)};
}

}  // namespace

std::vector<CellBlock> BlocksOfAddress(std::wstring_view address) {
  std::vector<CellBlock> blocks;
  while (!address.empty()) {
    const std::size_t comma = address.find(L',');
    const std::wstring_view area = address.substr(0, comma);
    address = comma == std::wstring_view::npos ? std::wstring_view() : address.substr(comma + 1);
    const std::size_t colon = area.find(L':');
    std::optional<Corner> a = ReadCorner(area.substr(0, colon));
    std::optional<Corner> b = colon == std::wstring_view::npos ? a : ReadCorner(area.substr(colon + 1));
    // A cell needs both parts; whole columns or rows come in pairs.
    if (!a || !b || (a->column == 0) != (b->column == 0) || (a->row == 0) != (b->row == 0)) return {};
    // A lone $B or $2 passes the pairing test above, because b is then a copy of a.
    if (colon == std::wstring_view::npos && (a->column == 0 || a->row == 0)) return {};
    if (a->row == 0) a->row = 1, b->row = kSheetRows;
    if (a->column == 0) a->column = 1, b->column = kSheetColumns;
    // The corners may come in either order: $C$9:$B$2 gives column 2, row 2, 2 columns and 8 rows.
    blocks.push_back({std::min(a->column, b->column), std::min(a->row, b->row),
                      std::abs(a->column - b->column) + 1, std::abs(a->row - b->row) + 1});
  }
  return blocks;
}

// Rows are clipped at both ends, columns only on the right. Rows 2 to 9 against used rows 5 to 20
// leave 5 to 9, five rows.
std::optional<CellBlock> Reachable(const CellBlock& block, const CellBlock& used) {
  constexpr LONG kLastColumn = 255;
  const LONG top = std::max(block.row, used.row), bottom = std::min(block.row + block.rows, used.row + used.rows) - 1;
  const LONG right = std::min(block.column + block.columns - 1, kLastColumn);
  if (top > bottom || block.column > right) return std::nullopt;
  return CellBlock{block.column, top, right - block.column + 1, bottom - top + 1};
}
