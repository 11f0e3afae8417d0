#pragma once
// Comparing workbooks with openpyxl's view of them: both sides are turned
// into the line dump of workbook_dump.py, which says what it normalises.
#include <filesystem>
#include <string>

#include "sheet/model/workbook.h"

namespace sb::test {

// The model's workbook as workbook_dump.py prints a file.
std::string DumpWorkbook(const sb::sheet::Workbook& book);
// workbook_dump.py dump FILE (openpyxl's view); fails the test when it fails.
std::string OpenpyxlDump(const std::filesystem::path& file);
// workbook_dump.py make FILE.
void OpenpyxlMake(const std::filesystem::path& file);

}  // namespace sb::test
