#pragma once
// The cells of a changed range, read from the address the spreadsheet
// gives for it ("$B$2", "$B$2:$C$9", areas separated by commas).
#include <optional>
#include <string_view>
#include <vector>

#include "win/windows.h"

struct CellBlock {
  LONG column = 0, row = 0;  // the first cell, from 1
  LONG columns = 0, rows = 0;
};

// The areas of the address in its order; nothing for an address that does
// not read as one (the caller then keeps to the range's first cell).
std::vector<CellBlock> BlocksOfAddress(std::wstring_view address);

// The part of `block` a change can reach the drawing through: the rows of
// `used` (the sheet's used range; below and above it no row carries a
// handle) and the columns the import reads (up to 255). Nothing when none is
// left.
std::optional<CellBlock> Reachable(const CellBlock& block, const CellBlock& used);
