#include "base/sheet_grid.h"

#include <gtest/gtest.h>

namespace sb {
namespace {

TEST(ColumnLetters, BijectiveBaseTwentySix) {
  const std::pair<std::int32_t, const wchar_t*> cases[] = {
      {1, L"A"},    {26, L"Z"},    {27, L"AA"},  {52, L"AZ"},  {53, L"BA"},
      {702, L"ZZ"}, {703, L"AAA"}, {256, L"IV"}, {16384, L"XFD"},
      {0, L""},     {-3, L""},
  };
  for (const auto& [column, letters] : cases) EXPECT_EQ(ColumnLetters(column), letters) << column;
}

}  // namespace
}  // namespace sb
