#pragma once
// The spreadsheet's worksheet grid in the A1 notation that both sides of the
// automation speak: the spreadsheet names its cells so, and the module
// addresses its ranges so.
#include <cstdint>
#include <string>

namespace sb {

// The rows and columns of a worksheet of the spreadsheet's current file
// format.
inline constexpr std::int32_t kSheetRows = 1048576;
inline constexpr std::int32_t kSheetColumns = 16384;

// "A" for 1, "Z", "AA", ... "XFD" for 16384; empty for a column below 1.
std::wstring ColumnLetters(std::int32_t column);

}  // namespace sb
