#include "sheet/model/column_width.h"

#include <algorithm>
#include <cmath>

namespace sb::sheet {

namespace {
bool IsWide(wchar_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6);
}
}  // namespace

double AutoFitWidth(std::wstring_view text, bool bold) {
  // The widest line counts: a text with line breaks is drawn on several lines.
  double widest = 0, line = 0;
  for (wchar_t c : text) {
    if (c == L'\n') {
      widest = std::max(widest, line);
      line = 0;
      continue;
    }
    line += IsWide(c) ? 2 : 1;
  }
  widest = std::max(widest, line);
  double width = widest * (bold ? 1.1 : 1.0) + 0.71;
  width = std::ceil(width * 256) / 256;
  return std::clamp(width, 0.0, kMaxColumnWidth);
}

}  // namespace sb::sheet
