#include "import/import_report.h"

#include "app/command_line_report.h"

void ReportImport(const ImportTally& tally) {
  if (tally.rows == 0) {
    ReportLine(L"Imported no rows: the worksheet has no rows in the export's layout (a handle comment on the first "
               L"cell) at or after the import's start row.");
    return;
  }
  const long applied = tally.rows - tally.unmatched;
  std::wstring line = L"Imported " + Counted(applied, L"row", L"rows") + L" into the drawing";
  if (tally.unmatched > 0)
    line += L"; " + Counted(tally.unmatched, L"row names", L"rows name") + L" no reference of this drawing";
  ReportLine(line + L".");
}
