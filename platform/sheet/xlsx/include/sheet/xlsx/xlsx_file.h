#pragma once
// Workbooks in .xlsx files. What is kept: the sheets in their order and
// names, the active sheet, cell values (texts, numbers, booleans, error
// values), number formats (the text format "@" and any other, as text), bold
// cells and bold rows, column widths, comments with their authors (and the
// legacy drawing the spreadsheet needs to show them). Not kept: anything
// else a file may hold (other fonts, colours, merged cells, charts...), which
// reading ignores. Formulas are not calculated: a formula's stored result is
// read, and a formula without one is read as its text ("=A1").
//
// Reading refuses a damaged or hostile file with a message naming the part:
// not a zip archive, a missing part, bad XML, a DTD, a cell reference outside
// the sheet, too many sheets, cells or strings (limits.h), a part inflating
// beyond its limit, an entry or relationship naming a path outside the
// package. Files whose content a save could not keep are refused for what
// they are: a legacy binary workbook (any compound file), an encrypted one,
// the strict form of the format, a binary (.xlsb) workbook.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "sheet/model/status.h"
#include "sheet/model/workbook.h"
#include "sheet/xlsx/limits.h"

namespace sb::sheet::xlsx {

// Writes the workbook to `file` atomically: into a temporary file beside it,
// flushed to disk, then renamed over the target; on failure the target is
// left as it was and the temporary file is removed.
Status SaveWorkbook(const Workbook& book, const std::filesystem::path& file);

// Reads a workbook; it is named by the file's name ("plan.xlsx") and
// remembers its path. It is not open in any application yet.
Result<std::shared_ptr<Workbook>> LoadWorkbook(const std::filesystem::path& file, const ReadLimits& limits = {});
// The same from bytes in memory (the fuzz target's way in).
Result<std::shared_ptr<Workbook>> LoadWorkbookFromMemory(std::string_view bytes, std::wstring name,
                                                         const ReadLimits& limits = {});

}  // namespace sb::sheet::xlsx
