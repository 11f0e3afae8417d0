#pragma once
// The import's lines on the command line: what it applied, what it could
// not place, and why it did nothing when that is so.
#include <string>
#include <vector>

struct ImportTally {
  long rows = 0;       // data rows read (a handle comment on the first cell)
  long unmatched = 0;  // of them, rows whose handle names no reference here
  long refused = 0;    // property cells holding a value nothing reads: the property stays
  // Cells left out because their value is too large to be read ("Sheet!B7").
  std::vector<std::wstring> too_long;
};

// "Imported 1,198 rows into the drawing; 6 rows name no reference of this
// drawing; 2 cells hold no value the drawing reads.", and a line naming the cells too long to read when there are.
void ReportImport(const ImportTally& tally);
