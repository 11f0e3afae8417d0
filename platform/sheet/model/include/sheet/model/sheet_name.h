#pragma once
// The spreadsheet's rules for a worksheet name: 1 to 31 characters, none of
// : \ / ? * [ ], not beginning or ending with an apostrophe, not the name
// "History" (which the spreadsheet keeps for itself), and unique in its
// workbook ignoring case. Case is folded over all of Unicode ("ÄRGER" and
// "ärger" are the same name), as the spreadsheet compares them.
#include <string>
#include <string_view>
#include <vector>

#include "sheet/model/status.h"

namespace sb::sheet {

inline constexpr std::size_t kMaxSheetNameLength = 31;

// True when both names are one sheet name (case folded).
bool SameSheetName(std::wstring_view a, std::wstring_view b);

// Refuses the name with the reason; `others` are the names of the other
// sheets of the workbook (the sheet being renamed left out).
Status ValidateSheetName(std::wstring_view name, const std::vector<std::wstring_view>& others);

// A formula (UTF-8, as files write it) whose references to the sheet `from`
// ("From!A1", "'From sheet'!A1") name the sheet `to` instead, as the
// spreadsheet rewrites formulas when a sheet is renamed.
std::string RenameSheetInFormula(std::string formula, std::wstring_view from, std::wstring_view to);

}  // namespace sb::sheet
