/*
 * Decides whether a name may be given to a sheet and rewrites formula text when a sheet gets a new
 * one. Names compare without regard to case, both with the other sheets' names and with the
 * reserved one. For a rename, the new name is first put in the form a reference needs, then
 * swapped in for the old name's quoted and bare forms in turn.
 */
#include "sheet/model/sheet_name.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "base/text.h"

namespace sb::sheet {

// Folding maps one character to one character, so names of different lengths can be turned down at
// once; "ß" does not match "ss".
bool SameSheetName(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (u_foldCase(static_cast<UChar32>(a[i]), U_FOLD_CASE_DEFAULT) !=
        u_foldCase(static_cast<UChar32>(b[i]), U_FOLD_CASE_DEFAULT))
      return false;
  return true;
}

// The rules run in order and the first one broken gives the message. The caller must leave the
// sheet's own current name out of others.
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
  for (auto other : others)
    if (SameSheetName(name, other))
      return Status::Error(L"a sheet named " + quoted + L" already exists in this workbook");
  return Status::Ok();
}

namespace {

bool NameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// A sheet name as a reference writes it: bare when it is a plain name that
// cannot be taken for a cell, quoted (with doubled apostrophes) otherwise.
std::string Reference(const std::string& name) {
  bool plain = !name.empty() && !(name[0] >= '0' && name[0] <= '9');
  for (char c : name) plain = plain && NameChar(c) && static_cast<unsigned char>(c) < 0x80;
  std::size_t letters = 0;
  while (letters < name.size() && std::isalpha(static_cast<unsigned char>(name[letters]))) ++letters;
  // Letters followed by digits to the end: "Q1" is quoted, and so is "Sheet1", while "Data_1"
  // stays bare.
  if (plain && letters > 0 && letters < name.size() &&
      std::all_of(name.begin() + static_cast<long>(letters), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
    plain = false;  // "AB12" would read as a cell
  if (plain) return name;
  std::string out = "'";
  for (char c : name) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to, bool bare) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos;) {
    // In bare mode a match right after a name character is the tail of a longer name: looking for
    // "Data!" must leave "MyData!A1" alone.
    if (bare && at > 0 && (NameChar(text[at - 1]) || text[at - 1] == '\'')) {
      at += from.size();
      continue;
    }
    text.replace(at, from.size(), to);
    // Goes on after the new text, which may hold the old: 'Q1'! replaced by 'Q1'! would otherwise
    // be found again without end.
    at += to.size();
  }
  return text;
}

}  // namespace

std::string RenameSheetInFormula(std::string formula, std::wstring_view from_name, std::wstring_view to_name) {
  std::string from = ToUtf8(from_name), to = Reference(ToUtf8(to_name)) + "!";
  std::string quoted = "'";
  for (char c : from) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  formula = ReplaceAll(std::move(formula), quoted + "'!", to, false);
  return ReplaceAll(std::move(formula), from + "!", to, true);
}

}  // namespace sb::sheet
