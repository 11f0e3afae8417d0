#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "cad/compact_wstring.h"

namespace {

TEST(CompactWString, KeepsEveryLengthAcrossCopiesMovesAndReassignment) {
  // Lengths around the inline limit of seven characters.
  std::vector<std::wstring> texts = {L"", L"a", L"NUMBER", L"checked", L"checked!", L"a much longer value text",
                                     std::wstring(300, L'x')};
  for (const std::wstring& t : texts) {
    AcDbCompactWString s(t);
    EXPECT_EQ(s.view(), t);
    EXPECT_EQ(s.size(), t.size());
    EXPECT_EQ(s.c_str()[t.size()], L'\0');
    AcDbCompactWString copy(s);
    EXPECT_EQ(copy.view(), t);
    AcDbCompactWString moved(std::move(copy));
    EXPECT_EQ(moved.view(), t);
    EXPECT_TRUE(copy.empty());
    for (const std::wstring& other : texts) {
      AcDbCompactWString x(other);
      x = s;
      EXPECT_EQ(x.view(), t);
      x = other.c_str();
      EXPECT_EQ(x.view(), other);
      x = std::move(moved);
      EXPECT_EQ(x.view(), t);
      moved = x;
    }
    // Assigning a part of itself.
    AcDbCompactWString self(t);
    self = self.view().substr(self.size() / 2);
    EXPECT_EQ(self.view(), t.substr(t.size() / 2));
    AcDbCompactWString& alias = self;
    self = alias;
    EXPECT_EQ(self.view(), t.substr(t.size() / 2));
  }
  AcDbCompactWString null(static_cast<const wchar_t*>(nullptr));
  EXPECT_TRUE(null.empty());
  EXPECT_STREQ(null.c_str(), L"");
}

}  // namespace
