#pragma once
// Column widths are kept in the unit of the .xlsx file: characters of the
// default font's digit, the cell padding included. The spreadsheet's default
// column (8.43 characters of text) is 9.140625 in that unit.
//
// AutoFit metric: every character of the widest displayed text counts one
// unit (two for East Asian wide characters), bold text 10% more, plus the
// padding of 0.71 units; the result is rounded up to 1/256 of a unit (the
// file's own precision) and kept within 0 to 255.
#include <string_view>

namespace sb::sheet {

inline constexpr double kDefaultColumnWidth = 9.140625;
inline constexpr double kMaxColumnWidth = 255.0;

double AutoFitWidth(std::wstring_view display_text, bool bold);

}  // namespace sb::sheet
