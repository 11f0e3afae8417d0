#pragma once
// What a workbook file may demand of the reader. A file beyond any limit is
// refused with a message naming the limit and the part: the limits keep the
// memory a hostile file can take bounded (a zip bomb stops at the package
// limit, counted on the bytes really inflated, not on the sizes it declares).
#include <cstdint>

namespace sb::sheet::xlsx {

// The defaults admit what the spreadsheet itself saves of a big job: a
// million rows of a few dozen columns (a sheet of a million rows of the
// export's thirteen columns with their comments is some 600 MB of XML).
struct ReadLimits {
  std::uint64_t max_part_bytes = 2048ull << 20;     // one inflated part
  std::uint64_t max_package_bytes = 4096ull << 20;  // all inflated parts together
  std::uint32_t max_entries = 10000;               // entries in the zip
  std::uint32_t max_sheets = 1000;
  std::uint64_t max_cells = 40'000'000;            // cells over all sheets
  std::uint64_t max_shared_strings = 10'000'000;
  // Cell texts over all sheets, in bytes: a cell takes its own copy of a
  // shared string, so one long string named by many cells is bounded here.
  std::uint64_t max_text_bytes = 1024ull << 20;
  std::uint64_t max_comments = 2'000'000;          // over all sheets
  std::uint32_t max_styles = 65536;                // cell formats, fonts, number formats each
};

}  // namespace sb::sheet::xlsx
