#include "export/tag_order.h"

#include <unicode/ucol.h>

#include <algorithm>
#include <clocale>
#include <memory>
#include <string>

namespace {

// wchar_t is UTF-32 here; ICU compares UTF-16. Non-characters become U+FFFD.
std::u16string Utf16(const std::wstring& text) {
  std::u16string out;
  out.reserve(text.size());
  for (wchar_t wc : text) {
    auto c = static_cast<char32_t>(wc);
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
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

std::string CollationLocale() {
  const char* name = std::setlocale(LC_COLLATE, nullptr);
  std::string locale = name ? name : "";
  locale = locale.substr(0, locale.find_first_of(".@"));
  if (locale == "C" || locale == "POSIX") locale.clear();
  return locale;
}

struct CollatorClose {
  void operator()(UCollator* c) const { ucol_close(c); }
};

}  // namespace

void SortByTag(AttInfoArray& attributes) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UCollator, CollatorClose> collator(ucol_open(CollationLocale().c_str(), &status));
  if (U_FAILURE(status)) collator.reset(ucol_open("", &(status = U_ZERO_ERROR)));
  if (!collator) return;
  // Secondary strength: letters and accents order, case does not.
  ucol_setStrength(collator.get(), UCOL_SECONDARY);
  std::vector<std::pair<std::u16string, AttInfo>> keyed;
  keyed.reserve(attributes.size());
  for (AttInfo& a : attributes) keyed.emplace_back(Utf16(a.Tag), std::move(a));
  std::sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
    return ucol_strcoll(collator.get(), reinterpret_cast<const UChar*>(a.first.data()),
                        static_cast<int32_t>(a.first.size()), reinterpret_cast<const UChar*>(b.first.data()),
                        static_cast<int32_t>(b.first.size())) == UCOL_LESS;
  });
  for (std::size_t i = 0; i < keyed.size(); ++i) attributes[i] = std::move(keyed[i].second);
}
