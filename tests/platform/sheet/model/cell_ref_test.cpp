/*
 * Checks the translation between A1 texts and cell references in both directions. Cells are
 * written row first and count from 1, and the sheet's last cell, XFD1048576, marks the upper
 * limit. Texts that parse must print back to the same cell, and texts outside the limits must be
 * refused with a message.
 */
#include "sheet/model/cell_ref.h"

#include <gtest/gtest.h>

namespace sb::sheet {
namespace {

// Column letters count in base 26 without a zero: AA is 26 + 1 = 27, AZ is 26 + 26 = 52 and BA is
// 2 * 26 + 1 = 53. Dollar signs and lower case do not change the cell.
TEST(CellRef, ParsesA1Forms) {
  struct Case {
    const wchar_t* text;
    CellRef cell;
  } cases[] = {
      {L"A1", {1, 1}},         {L"b7", {7, 2}},          {L"Z1", {1, 26}},       {L"AA10", {10, 27}},
      {L"XFD1048576", {kMaxRows, kMaxColumns}},          {L"$A$1", {1, 1}},      {L"A$3", {3, 1}},
      {L"$C5", {5, 3}},        {L"AZ2", {2, 52}},        {L"BA2", {2, 53}},
  };
  for (const auto& c : cases) {
    auto r = ParseA1(c.text);
    ASSERT_TRUE(r.ok()) << c.text;
    EXPECT_EQ(*r, c.cell) << c.text;
  }
}

TEST(CellRef, RefusesBadTexts) {
  // XFE1 and A1048577 lie just one past the last column and row; A99999999999 has a row too large
  // for 32 bits.
  const wchar_t* bad[] = {L"",    L"A",    L"1",        L"A0",          L"XFE1", L"A1048577", L" A1",
                          L"A1 ", L"A-1",  L"A1B",      L"$$A1",        L"1A",   L"A1:",      L"R1C1",
                          L"A01x", L"AAAA1", L"A99999999999"};
  for (const wchar_t* t : bad) {
    auto r = ParseA1(t);
    EXPECT_FALSE(r.ok()) << "accepted " << std::wstring(t);
    if (!r.ok()) {
      EXPECT_FALSE(r.message().empty());
    }
  }
}

TEST(CellRef, PrintsWhatItParses) {
  for (CellRef c : {CellRef{1, 1}, CellRef{12, 26}, CellRef{3, 27}, CellRef{99, 702}, CellRef{5, 703},
                    CellRef{kMaxRows, kMaxColumns}}) {
    auto back = ParseA1(FormatA1(c));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, c);
  }
  EXPECT_EQ(FormatA1(CellRef{1048576, 16384}), L"XFD1048576");
  // 702 = 26 * 26 + 26 is the last two-letter column, so 703 is where a third letter begins.
  EXPECT_EQ(ColumnLetters(702), L"ZZ");
  EXPECT_EQ(ColumnLetters(703), L"AAA");
  EXPECT_EQ(FormatA1(RangeRef{{1, 1}, {3, 2}}), L"A1:B3");
}

TEST(CellRef, RangesNormaliseTheirCorners) {
  auto r = ParseA1Range(L"C3:A1");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(*r, (RangeRef{{1, 1}, {3, 3}}));
  EXPECT_FALSE(ParseA1Range(L"A1:").ok());
  EXPECT_FALSE(CheckCell({0, 1}).ok());
  EXPECT_FALSE(CheckCell({1, kMaxColumns + 1}).ok());
  EXPECT_TRUE(CheckCell({kMaxRows, kMaxColumns}).ok());
}

}  // namespace
}  // namespace sb::sheet
