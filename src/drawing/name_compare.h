#pragma once
// The two ways the module compares names without regard to case.
#include <string_view>

struct UCollator;

// Character by character, each lowered by its simple Unicode lower-case
// mapping, as the C runtime's wide case-insensitive comparison does under a
// Western locale: tags and layer names, which the host itself compares that
// way. "Straße" and "STRASSE" differ (no full folding).
bool EqualsIgnoringCase(std::wstring_view a, std::wstring_view b);

// Equality under the collation of the C runtime's collation locale
// (LC_COLLATE, taken when the matcher is made; the root collation for "C"
// and "POSIX") at secondary strength: letters and accents count, case does
// not. For names a person types, where the locale decides what counts as
// the same word.
class LocaleNameMatcher {
 public:
  LocaleNameMatcher();
  ~LocaleNameMatcher();
  LocaleNameMatcher(const LocaleNameMatcher&) = delete;
  LocaleNameMatcher& operator=(const LocaleNameMatcher&) = delete;
  bool Equal(std::wstring_view a, std::wstring_view b) const { return Compare(a, b) == 0; }
  // -1, 0 or 1: the locale's order at the same strength (attribute columns
  // sorted by tag use it).
  int Compare(std::wstring_view a, std::wstring_view b) const;

 private:
  UCollator* m_collator = nullptr;  // null: no collator, simple lower-case mapping decides
};
