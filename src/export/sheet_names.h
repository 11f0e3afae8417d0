#pragma once
// The worksheet names of the workbook an export writes to, as the
// spreadsheet compares them: character by character under Unicode case
// folding, so "Dveře" and "DVEŘE" are the same name.
#include <string>
#include <vector>

#include "excel/excel_objects.h"

[[nodiscard]] bool SameSheetName(std::wstring_view a, std::wstring_view b);

// The names are read from the workbook once, at the first question, and
// then kept current by the export's own additions and renames: every
// further sheet costs no walk over the sheets before it. Sheets that
// someone else adds or renames during the export are not seen.
class SheetNames {
 public:
  explicit SheetNames(WorkbookPtr workbook) : m_workbook(std::move(workbook)) {}

  [[nodiscard]] bool Taken(std::wstring_view name);
  void Add(std::wstring name);
  void Rename(std::wstring_view from, std::wstring to);

 private:
  void Read();

  WorkbookPtr m_workbook;
  bool m_read = false;
  std::vector<std::wstring> m_names;
};
