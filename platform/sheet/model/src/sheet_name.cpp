/*
 * Decides whether two sheet names count as the same and whether a name may be given to a sheet.
 * ValidateSheetName looks at the name by itself first and at the names already taken last, and the
 * first rule broken supplies the message.
 */
#include "sheet/model/sheet_name.h"

#include <unicode/uchar.h>

#include <string>

namespace sb::sheet {

bool SameSheetName(std::wstring_view a, std::wstring_view b) {
  // Simple case folding maps one character to one, so names of different lengths cannot match:
  // "Straße" and "STRASSE" remain two names.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (u_foldCase(static_cast<UChar32>(a[i]), U_FOLD_CASE_DEFAULT) !=
        u_foldCase(static_cast<UChar32>(b[i]), U_FOLD_CASE_DEFAULT))
      return false;
  return true;
}

Status ValidateSheetName(std::wstring_view name, const std::vector<std::wstring_view>& others) {
  const std::wstring quoted = L"\"" + std::wstring(name) + L"\"";
  if (name.empty()) return Status::Error(L"a sheet name cannot be empty");
  if (name.size() > kMaxSheetNameLength)
    return Status::Error(L"the sheet name " + quoted + L" is longer than 31 characters");
  for (wchar_t c : name) {
    if (std::wstring_view(L":\\/?*[]").find(c) != std::wstring_view::npos)
      return Status::Error(L"the sheet name " + quoted + L" contains the character '" + std::wstring(1, c) +
                           L"'; a sheet name cannot contain : \\ / ? * [ ]");
  }
  if (name.front() == L'\'' || name.back() == L'\'')
    return Status::Error(L"the sheet name " + quoted + L" begins or ends with an apostrophe");
  if (SameSheetName(name, L"History"))
    return Status::Error(L"\"History\" is a name the spreadsheet reserves for itself");
  // For a rename, the caller must leave the sheet's own name out of this list, or a change of case
  // alone would be refused.
  for (auto other : others)
    if (SameSheetName(name, other))
      return Status::Error(L"a sheet named " + quoted + L" already exists in this workbook");
  return Status::Ok();
}

}  // namespace sb::sheet
