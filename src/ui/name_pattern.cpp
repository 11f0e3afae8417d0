#include "ui/name_pattern.h"

bool MatchesNamePattern(std::wstring_view pattern, std::wstring_view name) {
  if (pattern.empty()) return false;
  // Greedy walk that, on a mismatch, lets the last star take one character
  // more: linear in practice, never exponential.
  constexpr std::size_t kNoStar = std::wstring_view::npos;
  std::size_t p = 0, n = 0;
  std::size_t star = kNoStar, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == L'*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() && (pattern[p] == L'?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (star != kNoStar) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == L'*') ++p;
  return p == pattern.size();
}
