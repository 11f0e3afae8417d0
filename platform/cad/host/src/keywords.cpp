/*
 * Matches typed answers against a keyword list and yields the global spelling of the hit. Parse
 * splits the list into local words and, after a lone "_", global ones, paired by index. Match
 * picks the table by a leading underscore and falls back on KeywordMatches for abbreviations,
 * which the capitals in a keyword define.
 */
#include "cad/host/keywords.h"

#include <cwctype>

#include "base/text.h"

namespace sb::cad::host {
namespace {

std::vector<std::wstring> SplitWords(std::wstring_view text) {
  std::vector<std::wstring> words;
  std::wstring word;
  for (wchar_t c : text) {
    if (c == L' ' || c == L'\t' || c == L',') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

bool IsUpper(wchar_t c) { return c >= L'A' && c <= L'Z'; }

}  // namespace

bool KeywordMatches(std::wstring_view keyword, std::wstring_view answer) {
  if (answer.empty()) return false;
  if (sb::EqualsNoCase(keyword, answer)) return true;
  std::wstring capitals;
  size_t leading = 0;  // length of the run of capitals at the start
  bool leading_run = true;
  for (wchar_t c : keyword) {
    if (IsUpper(c)) {
      capitals += c;
      if (leading_run) ++leading;
    } else {
      leading_run = false;
    }
  }
  // With no capitals, or nothing but capitals, there is no abbreviation and only the whole word
  // counts.
  if (capitals.empty() || capitals.size() == keyword.size()) return false;
  // "LType" has two leading capitals, so "lt" and "lty" match but "l" does not. "eXit" goes to the
  // last line and takes just "x" or the whole word.
  if (leading == capitals.size()) {
    // The abbreviation leads the keyword: any prefix at least that long.
    return answer.size() >= leading && answer.size() <= keyword.size() &&
           sb::EqualsNoCase(keyword.substr(0, answer.size()), answer);
  }
  return sb::EqualsNoCase(capitals, answer);
}

std::optional<KeywordList> KeywordList::Parse(std::wstring_view text) {
  KeywordList list;
  bool in_globals = false;
  for (auto& word : SplitWords(text)) {
    if (word == L"_") {
      if (in_globals) return std::nullopt;
      in_globals = true;
      continue;
    }
    (in_globals ? list.globals_ : list.locals_).push_back(word);
  }
  // Without a "_" part the local words serve as the global ones too.
  if (!in_globals) list.globals_ = list.locals_;
  if (list.globals_.size() != list.locals_.size() || list.locals_.size() > 64) return std::nullopt;
  return list;
}

std::optional<std::wstring> KeywordList::Match(std::wstring_view answer) const {
  bool global = false;
  while (!answer.empty() && answer.front() == L'_') {
    global = true;
    answer.remove_prefix(1);
  }
  if (answer.empty()) return std::nullopt;
  const auto& words = global ? globals_ : locals_;
  // Whole words go first: in "Linetype Line" the answer "line" must give Line, although it is also
  // a valid prefix of Linetype.
  for (size_t i = 0; i < words.size(); ++i)
    if (sb::EqualsNoCase(words[i], answer)) return globals_[i];
  for (size_t i = 0; i < words.size(); ++i)
    if (KeywordMatches(words[i], answer)) return globals_[i];
  return std::nullopt;
}

std::wstring KeywordList::Hint() const {
  std::wstring hint = L"[";
  for (size_t i = 0; i < locals_.size(); ++i) {
    if (i) hint += L'/';
    hint += locals_[i];
  }
  return hint + L"]";
}

}  // namespace sb::cad::host
