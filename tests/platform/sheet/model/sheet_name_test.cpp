/*
 * Checks the rules for naming a sheet: ValidateSheetName takes a proposed name and the names
 * already taken, and answers with a Status. One table runs accepted and refused names against the
 * same list, and a second test looks for the cause inside the refusal's message.
 */
#include "sheet/model/sheet_name.h"

#include <gtest/gtest.h>

#include <string>

namespace sb::sheet {
namespace {

TEST(SheetName, RulesAsTable) {
  const std::vector<std::wstring_view> others = {L"Sheet1", L"Doors", L"\u00C4rger"};
  struct Case {
    std::wstring name;
    bool ok;
  } cases[] = {
      {L"Windows", true},
      {L"A", true},
      {std::wstring(31, L'x'), true},
      {std::wstring(32, L'x'), false},
      {L"", false},
      {L"a:b", false},
      {L"a\\b", false},
      {L"a/b", false},
      {L"a?b", false},
      {L"a*b", false},
      {L"a[b", false},
      {L"a]b", false},
      {L"'quoted", false},
      {L"quoted'", false},
      {L"it's", true},
      {L"sheet1", false},       // another sheet's name in another case
      {L"DOORS", false},
      {L"\u00E4RGER", false},   // case folding beyond ASCII
      {L"history", false},      // kept by the spreadsheet
      {L"Sheet 1", true},
      {L"Bl\u00F6cke #2 (alt)", true},
  };
  for (const auto& c : cases) {
    Status s = ValidateSheetName(c.name, others);
    // The wide name is cut down to narrow characters for the failure output alone, so letters
    // beyond ASCII may print wrongly there.
    EXPECT_EQ(s.ok(), c.ok) << std::string(c.name.begin(), c.name.end());
    if (!s.ok()) {
      EXPECT_FALSE(s.message().empty());
    }
  }
}

TEST(SheetName, ReasonNamesTheFault) {
  // No other sheets are passed, so length alone can refuse these 40 letters, and the message has
  // to quote the limit of 31.
  EXPECT_NE(ValidateSheetName(std::wstring(40, L'a'), {}).message().find(L"31"), std::wstring::npos);
  EXPECT_NE(ValidateSheetName(L"x?y", {}).message().find(L"'?'"), std::wstring::npos);
  EXPECT_NE(ValidateSheetName(L"Doors", {L"doors"}).message().find(L"already exists"), std::wstring::npos);
}

}  // namespace
}  // namespace sb::sheet
