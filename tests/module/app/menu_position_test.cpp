// Where the menu loader puts the pull-down in the host's menu bar.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/menu_loader.h"

namespace {

// Checks where the pull-down goes by feeding MenuInsertPositionOf a list of texts in place of a
// real menu bar. The function takes a count and a callback that returns the text at an index, so
// the table needs no window.
int PositionOf(const std::vector<std::wstring>& bar) {
  return MenuInsertPositionOf(static_cast<int>(bar.size()),
                              [&](int i) { return bar.at(static_cast<size_t>(i)); });
}

const std::vector<std::wstring> kEleven = {L"&File",   L"&Edit",      L"&View",   L"&Insert",
                                           L"F&ormat", L"&Tools",     L"&Draw",   L"Dime&nsion",
                                           L"&Modify", L"&Window",    L"&Help"};

}  // namespace

TEST(MenuInsertPosition, TableOfMenuBars) {
  std::vector<std::wstring> maximised = {L""};
  maximised.insert(maximised.end(), kEleven.begin(), kEleven.end());
  maximised.insert(maximised.end(), {L"", L"", L""});

  // The position is the number of non-empty texts less one, or 0 when the bar has fewer than four
  // entries, empty ones included. An icon and three texts make four entries and give 2, while
  // three texts alone give 0.
  struct Case {
    const char* name;
    std::vector<std::wstring> bar;
    int position;
  } cases[] = {
      {"eleven texts", kEleven, 10},
      {"icon in front, window buttons behind", maximised, 10},
      {"two items", {L"&File", L"&Help"}, 0},
      {"no items", {}, 0},
      {"three items", {L"&File", L"&Edit", L"&Help"}, 0},
      {"four items", {L"&File", L"&Edit", L"&View", L"&Help"}, 3},
      {"every text empty", {L"", L"", L"", L"", L""}, 0},
      {"icon, then three texts", {L"", L"&File", L"&Edit", L"&Help"}, 2},
      {"icon, then four texts", {L"", L"&File", L"&Edit", L"&View", L"&Help"}, 3},
  };
  for (const Case& c : cases) EXPECT_EQ(PositionOf(c.bar), c.position) << c.name;
}

TEST(MenuInsertPosition, WithoutAWindowItCannotBeComputed) {
  EXPECT_EQ(MenuInsertPosition(nullptr), -1);
}
