/*
 * Builds the import's closing lines from the finished tally. Zero rows gives one explanatory line
 * and nothing else; otherwise a summary line is put together from the counts that are not zero,
 * followed by a line on cells left out for their length.
 */
#include "import/import_report.h"

#include "report/command_line_report.h"

void ReportImport(const ImportTally& tally) {
  if (tally.rows == 0) {
    ReportLine(L"Imported no rows: the worksheet has no rows in the export's layout (a handle comment on the first "
               L"cell) at or after the import's start row.");
    return;
  }
  // Unmatched rows are part of `rows`: 1204 read with 6 unmatched reports 1198. Refused counts
  // cells, so it is not subtracted.
  const long applied = tally.rows - tally.unmatched;
  std::wstring line = L"Imported " + Counted(applied, L"row", L"rows") + L" into the drawing";
  if (tally.unmatched > 0)
    line += L"; " + Counted(tally.unmatched, L"row names", L"rows name") + L" no reference of this drawing";
  if (tally.refused > 0)
    line += L"; " + Counted(tally.refused, L"cell holds", L"cells hold") + L" no value the drawing reads";
  ReportLine(line + L".");
  if (tally.too_long.empty()) return;
  // The first few of many by name: the import went on without them.
  constexpr std::size_t kNamed = 10;
  std::wstring cells;
  for (std::size_t i = 0; i < tally.too_long.size() && i < kNamed; ++i) cells += (i ? L", " : L"") + tally.too_long[i];
  // With 12 cells, ten are named and " and 2 more" follows.
  if (tally.too_long.size() > kNamed) cells += L" and " + std::to_wstring(tally.too_long.size() - kNamed) + L" more";
  ReportLine(L"Left out " + Counted(static_cast<long>(tally.too_long.size()), L"cell", L"cells") +
             L" holding more text than can be read from the spreadsheet at once: " + cells + L".");
}
