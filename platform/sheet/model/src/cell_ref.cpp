/*
 * Converts between cell positions and A1 text, and checks positions against the sheet's limits.
 * Rows and columns count from 1 throughout. A range is parsed as two cells, each by the cell
 * parser, whose error is passed on unchanged; the corners are then put in order.
 */
#include "sheet/model/cell_ref.h"

#include <algorithm>

namespace sb::sheet {

// Rows and columns are ordered independently, so any two opposite corners will do: B5 and D2 give
// B2:D5.
RangeRef RangeRef::Spanning(CellRef a, CellRef b) {
  return {{std::min(a.row, b.row), std::min(a.column, b.column)},
          {std::max(a.row, b.row), std::max(a.column, b.column)}};
}

bool IsValidCell(CellRef c) {
  return c.row >= 1 && c.row <= kMaxRows && c.column >= 1 && c.column <= kMaxColumns;
}

bool IsValidRange(const RangeRef& r) {
  return IsValidCell(r.first) && IsValidCell(r.last) && r.first.row <= r.last.row &&
         r.first.column <= r.last.column;
}

Status CheckCell(CellRef c) {
  if (c.row < 1 || c.row > kMaxRows)
    return Status::Error(L"row " + std::to_wstring(c.row) + L" is outside the sheet (rows 1 to 1048576)");
  if (c.column < 1 || c.column > kMaxColumns)
    return Status::Error(L"column " + std::to_wstring(c.column) +
                         L" is outside the sheet (columns 1 to 16384)");
  return Status::Ok();
}

std::wstring FormatA1(CellRef c) { return ColumnLetters(c.column) + std::to_wstring(c.row); }

std::wstring FormatA1(const RangeRef& r) {
  return r.single() ? FormatA1(r.first) : FormatA1(r.first) + L":" + FormatA1(r.last);
}

Result<CellRef> ParseA1(std::wstring_view text) {
  const std::wstring quoted = L"\"" + std::wstring(text) + L"\"";
  std::size_t i = 0;
  // A '$' before the column or the row is accepted and dropped: "$B$7" gives the same cell as
  // "B7".
  if (i < text.size() && text[i] == L'$') ++i;
  std::int64_t column = 0;
  std::size_t letters = 0;
  for (; i < text.size(); ++i, ++letters) {
    wchar_t ch = text[i];
    if (ch >= L'a' && ch <= L'z') ch = static_cast<wchar_t>(ch - L'a' + L'A');
    if (ch < L'A' || ch > L'Z') break;
    // Letters are digits from 1 to 26 with no zero: "AB" is 1 * 26 + 2 = 28. Checking the limit
    // after each letter also keeps a long run of letters from overflowing; the row below is read
    // the same way.
    column = column * 26 + (ch - L'A' + 1);
    if (column > kMaxColumns) return Result<CellRef>::Error(L"the column of " + quoted + L" is beyond XFD");
  }
  if (letters == 0) return Result<CellRef>::Error(quoted + L" is not a cell reference: it has no column letters");
  if (i < text.size() && text[i] == L'$') ++i;
  std::int64_t row = 0;
  std::size_t digits = 0;
  for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i, ++digits) {
    row = row * 10 + (text[i] - L'0');
    if (row > kMaxRows) return Result<CellRef>::Error(L"the row of " + quoted + L" is beyond 1048576");
  }
  if (digits == 0) return Result<CellRef>::Error(quoted + L" is not a cell reference: it has no row number");
  if (i != text.size()) return Result<CellRef>::Error(quoted + L" is not a cell reference: unexpected characters");
  // "A0" has a digit and so gets this far; leading zeros are accepted, "A01" being row 1.
  if (row == 0) return Result<CellRef>::Error(quoted + L" is not a cell reference: rows count from 1");
  return CellRef{static_cast<std::int32_t>(row), static_cast<std::int32_t>(column)};
}

Result<RangeRef> ParseA1Range(std::wstring_view text) {
  auto colon = text.find(L':');
  if (colon == std::wstring_view::npos) {
    auto cell = ParseA1(text);
    if (!cell) return cell.status();
    return RangeRef::Cell(*cell);
  }
  auto a = ParseA1(text.substr(0, colon));
  if (!a) return a.status();
  auto b = ParseA1(text.substr(colon + 1));
  if (!b) return b.status();
  // "C3:A1" is accepted and becomes A1:C3. A second colon ends up in the right-hand text, where
  // ParseA1 refuses it.
  return RangeRef::Spanning(*a, *b);
}

}  // namespace sb::sheet
