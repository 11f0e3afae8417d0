#pragma once
// Keyword lists in the host's syntax and the matching of typed answers.
//   "Export Import _ Export Import"  local keywords, "_", global keywords
// A keyword is typed in full, or by at least its capital letters when they
// lead it ("LType": LT, LTY, LTYP, LTYPE), or by exactly its capital
// letters when they are spread ("eXit": X; "SelectioN": SN), in any case.
// An answer with a leading "_" is matched against the global keywords.
// When several match, a full match wins, then the first in list order.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sb::cad::host {

class KeywordList {
 public:
  // Parses the list; nullopt when it is malformed (an empty keyword, more
  // than one "_", more globals than locals or the reverse, more than 64).
  static std::optional<KeywordList> Parse(std::wstring_view text);

  // The global keyword the answer stands for, or nullopt.
  std::optional<std::wstring> Match(std::wstring_view answer) const;

  const std::vector<std::wstring>& locals() const { return locals_; }
  const std::vector<std::wstring>& globals() const { return globals_; }
  bool empty() const { return locals_.empty(); }
  // The prompt hint "[Export/Import]".
  std::wstring Hint() const;

 private:
  std::vector<std::wstring> locals_;
  std::vector<std::wstring> globals_;
};

// True when answer names keyword under the rules above (no "_" handling).
bool KeywordMatches(std::wstring_view keyword, std::wstring_view answer);

}  // namespace sb::cad::host
