#pragma once
// The header row a live edit is read against, found as the import finds it:
// a worksheet holds one section per block name, each under its own header.
#include <string>
#include <vector>

#include "import/header_row.h"

// Kept for one drain of the change queue: the sections found so far, each
// with its header's columns, so a burst of edits in one section walks up to
// its header and reads it once.
class SectionHeaders {
 public:
  // The header columns (from column 1) of the section row `row` belongs to:
  // those of the nearest row above it without a handle comment that is a
  // header row, or of row 1 when there is none (the import's first header).
  const std::vector<HeaderColumn>& Of(RangePtr& cells, const std::wstring& book, const std::wstring& sheet, LONG row);

  // Whether the rows of that section may change the current drawing (their
  // header records none, or this one); when not, the box says so once a
  // drain for each section.
  bool RowsBelongHere(const std::wstring& book, const std::wstring& sheet, LONG row);

 private:
  struct Section {
    std::wstring book, sheet;
    LONG header = 1;
    LONG last = 1;  // rows header + 1 to last are known to belong to it
    std::vector<HeaderColumn> columns;
    bool told = false;  // that its rows come from another drawing
  };
  Section* Known(const std::wstring& book, const std::wstring& sheet, LONG row);

  PropertyKeys m_keys;
  std::vector<Section> m_sections;
};
