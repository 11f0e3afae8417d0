#pragma once
// Tab-separated text as a person pastes it: one row a line (a final line
// break ends the last row, "\r\n" counts as one), cells split at tabs; rows
// shorter than the longest are filled with empty cells. Quotes have no
// special meaning.
#include <string>
#include <string_view>
#include <vector>

namespace sb::sheetapp {

std::vector<std::vector<std::wstring>> ParseTsv(std::string_view utf8);

}  // namespace sb::sheetapp
