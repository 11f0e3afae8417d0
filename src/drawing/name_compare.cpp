/*
 * Compares names either character by character after lower-casing or through an ICU collator. The
 * matcher opens its collator once, each Compare converts both texts to UTF-16 for it, and the
 * destructor closes it. If opening fails, Compare falls back to lower-case mapping.
 */
#include "drawing/name_compare.h"

#include <unicode/ucol.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <clocale>
#include <string>

namespace {

// wchar_t is UTF-32 here; ICU's comparisons take UTF-16. Characters that
// are not Unicode become U+FFFD.
std::u16string ToUtf16(std::wstring_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (wchar_t wc : text) {
    auto c = static_cast<char32_t>(wc);
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    // Characters above U+FFFF need a surrogate pair: U+1F600 less 0x10000 is 0xF600, which gives
    // 0xD83D and then 0xDE00.
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

// "de_DE.UTF-8@euro" -> "de_DE"; "C", "POSIX" and unnamed locales -> root.
std::string CollationLocale() {
  const char* name = std::setlocale(LC_COLLATE, nullptr);
  std::string locale = name ? name : "";
  // Without a dot or at sign the search gives npos, and the whole name stays.
  locale = locale.substr(0, locale.find_first_of(".@"));
  if (locale == "C" || locale == "POSIX") locale.clear();
  return locale;
}

}  // namespace

bool EqualsIgnoringCase(std::wstring_view a, std::wstring_view b) {
  // The simple mapping is one to one, so texts of different length cannot match.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    if (u_tolower(static_cast<UChar32>(a[i])) != u_tolower(static_cast<UChar32>(b[i]))) return false;
  }
  return true;
}

LocaleNameMatcher::LocaleNameMatcher() {
  UErrorCode status = U_ZERO_ERROR;
  m_collator = ucol_open(CollationLocale().c_str(), &status);
  // ICU's fallback warnings are not failures, so a locale without rules of its own still gets a
  // collator.
  if (U_FAILURE(status)) {
    ucol_close(m_collator);
    m_collator = nullptr;
    return;
  }
  ucol_setStrength(m_collator, UCOL_SECONDARY);
}

LocaleNameMatcher::~LocaleNameMatcher() { ucol_close(m_collator); }

int LocaleNameMatcher::Compare(std::wstring_view a, std::wstring_view b) const {
  if (!m_collator) {
    // Same as EqualsIgnoringCase for equality, with an order besides.
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
      UChar32 x = u_tolower(static_cast<UChar32>(a[i])), y = u_tolower(static_cast<UChar32>(b[i]));
      if (x != y) return x < y ? -1 : 1;
    }
    // With a common prefix the shorter text comes first: "AB" sorts before "abc".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
  }
  std::u16string ua = ToUtf16(a), ub = ToUtf16(b);
  switch (ucol_strcoll(m_collator, reinterpret_cast<const UChar*>(ua.data()), static_cast<int32_t>(ua.size()),
                      reinterpret_cast<const UChar*>(ub.data()), static_cast<int32_t>(ub.size()))) {
    case UCOL_LESS: return -1;
    case UCOL_EQUAL: return 0;
    default: return 1;
  }
}
