#pragma once
// The text a cell shows, as the spreadsheet draws it in a column wide enough.
//
// General format: a number is shown in at most 11 characters (a minus sign
// not counted): as many decimals as fit, rounded, trailing zeros dropped;
// scientific notation ("1E+20", "1.23457E+11") when the integer part needs
// more than 11 digits or the number is smaller than 0.0001 in magnitude and
// would lose its digits. Numbers are first rounded to the 15 significant digits
// the spreadsheet keeps. Booleans show "TRUE"/"FALSE", errors their text,
// texts themselves. The decimal point is always "." (the stand-in's locale is
// fixed), whatever the process locale says.
//
// Other formats: "@" shows a text as written and a number in General; "0",
// "0.00", "#,##0", "#,##0.00", "0%", "0.00%" and "0.00E+00" are drawn as the
// spreadsheet draws them. Any other format (dates, currencies, fractions, custom
// codes brought by a file) is kept on the cell but drawn as General: the
// stand-in has no full format engine, and General never loses the value.
#include <string>
#include <string_view>

#include "sheet/model/cell_value.h"

namespace sb::sheet {

inline constexpr std::wstring_view kGeneralFormat = L"General";
inline constexpr std::wstring_view kTextFormat = L"@";

std::wstring FormatGeneral(double number);
std::wstring DisplayText(const CellValue& value, std::wstring_view number_format);

}  // namespace sb::sheet
