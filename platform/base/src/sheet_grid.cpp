/*
 * Turns one-based column numbers into letters, 27 into AA; zero or less gives empty text.
 */
#include "base/sheet_grid.h"

namespace sb {

std::wstring ColumnLetters(std::int32_t column) {
  std::wstring letters;
  for (; column > 0; column = (column - 1) / 26) letters.insert(letters.begin(), wchar_t(L'A' + (column - 1) % 26));
  return letters;
}

}  // namespace sb
