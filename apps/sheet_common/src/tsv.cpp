/*
 * Splits tab-separated UTF-8 text into a rectangular table of wide strings, with no quoting or
 * escapes.
 */
#include "sheetapp/tsv.h"

#include <algorithm>

#include "base/text.h"

namespace sb::sheetapp {

std::vector<std::vector<std::wstring>> ParseTsv(std::string_view utf8) {
  std::vector<std::vector<std::wstring>> rows;
  std::size_t width = 0;
  while (!utf8.empty()) {
    std::size_t end = utf8.find('\n');
    std::string_view line = utf8.substr(0, end);
    utf8 = end == std::string_view::npos ? std::string_view() : utf8.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::vector<std::wstring> row;
    for (;;) {
      std::size_t tab = line.find('\t');
      row.push_back(sb::FromUtf8(line.substr(0, tab)));
      if (tab == std::string_view::npos) break;
      line = line.substr(tab + 1);
    }
    width = std::max(width, row.size());
    rows.push_back(std::move(row));
  }
  // Short rows get empty cells: "a\tb\nc\n" ends as two rows of two, since the final newline opens
  // no row, while a blank line counts as one.
  for (auto& row : rows) row.resize(width);
  return rows;
}

}  // namespace sb::sheetapp
