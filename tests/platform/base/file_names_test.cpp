/*
 * Checks the conversion between wide strings and on-disk paths in both directions: names are UTF-8
 * on disk whatever the C locale, and bytes that are not valid UTF-8 come back unchanged.
 */
#include "base/file_names.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

TEST(FileNames, AccentedNamesAreUtf8OnDiskWhateverTheLocale) {
  const char* before = std::setlocale(LC_ALL, nullptr);
  // Copied, because a later setlocale call may overwrite the string that the query returned.
  std::string saved = before ? before : "C";
  std::setlocale(LC_ALL, "C");
  struct Case { std::wstring wide; std::string bytes; } cases[] = {
      {L"v\u00FDkres.dxf", "v\xC3\xBDkres.dxf"},
      {L"/tmp/P\u0159\u00EDlohy/Stra\u00DFe \u03C3\u03C7\u03AD\u03B4\u03B9\u03BF \u56F3\u9762.xlsx",
       "/tmp/P\xC5\x99\xC3\xADlohy/Stra\xC3\x9F" "e \xCF\x83\xCF\x87\xCE\xAD\xCE\xB4\xCE\xB9\xCE\xBF "
       "\xE5\x9B\xB3\xE9\x9D\xA2.xlsx"},
      {L"plan.dxf", "plan.dxf"},
      {L"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sb::PathFromWide(c.wide).native(), c.bytes);
    EXPECT_EQ(sb::WideFromPath(std::filesystem::path(c.bytes)), c.wide);
  }
  std::setlocale(LC_ALL, saved.c_str());
}

TEST(FileNames, BytesThatAreNotUtf8SurviveTheRoundTrip) {
  // Latin-1 "výkres", a truncated sequence at the end, an overlong slash.
  for (std::string bytes : {std::string("v\xFDkres.dxf"), std::string("plan\xC4"), std::string("a\xC0\xAF" "b")}) {
    std::wstring wide = sb::WideFromPath(std::filesystem::path(bytes));
    // A replacement character would lose the original byte, and the file could no longer be opened
    // by its name.
    EXPECT_EQ(wide.find(L'\uFFFD'), std::wstring::npos) << bytes;
    EXPECT_EQ(sb::PathFromWide(wide).native(), bytes);
  }
  // An undecodable byte becomes 0xDC00 plus its value, a lone low surrogate: 0xFD gives 0xDCFD.
  EXPECT_EQ(sb::WideFromPath(std::filesystem::path("v\xFDk")), std::wstring(L"v") + wchar_t(0xDCFD) + L"k");
}

}  // namespace
