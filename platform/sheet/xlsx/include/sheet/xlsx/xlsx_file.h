#pragma once
// Workbooks in .xlsx files. The model holds the sheets in their order and
// names, the active sheet, cell values (texts, numbers, booleans, error
// values), formulas with their results, number formats, bold cells and bold
// rows, column widths, comments with their authors. A workbook read from a
// file keeps everything else the file holds (charts, images, tables, macros,
// merged cells, validations, each cell's font, fill and border, page setup,
// properties, ...): saving copies every part as it was stored and rewrites
// only what the model changed in its place (kept_package_writer.cpp lists
// what it knowingly cannot keep, and a save says so when it happens). A
// formula's stored result is read as its value; one without is calculated
// once the file is read. The cells of a shared formula after its first hold
// the first's formula moved to them; array formulas are kept in the file
// and read as their stored results.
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
#include <vector>

#include "sheet/model/status.h"
#include "sheet/model/workbook.h"
#include "sheet/xlsx/limits.h"

namespace sb::sheet::xlsx {

// What a save could not keep as it was. A change may break a part that the
// save copies from the file it was read from (a renamed sheet still named
// where renames are not followed, a calculation chain left out, ...): the
// save goes on and says so, one line each, naming the part and what
// happened to it ("xl/calcChain.xml: left out, ...").
struct SaveReport {
  std::vector<std::wstring> warnings;
};

// Writes the workbook to `file` atomically: into a temporary file beside it,
// flushed to disk, then renamed over the target; on failure the target is
// left as it was and the temporary file is removed.
Result<SaveReport> SaveWorkbook(const Workbook& book, const std::filesystem::path& file);

// Reads a workbook; it is named by the file's name ("plan.xlsx") and
// remembers its path. It is not open in any application yet.
Result<std::shared_ptr<Workbook>> LoadWorkbook(const std::filesystem::path& file, const ReadLimits& limits = {});
// The same from bytes in memory (the fuzz target's way in).
Result<std::shared_ptr<Workbook>> LoadWorkbookFromMemory(std::string_view bytes, std::wstring name,
                                                         const ReadLimits& limits = {});

}  // namespace sb::sheet::xlsx
