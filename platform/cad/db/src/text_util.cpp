// Small text helpers of the database: buffers handed out, case folding of
// names.
#include <clocale>
#include <cwctype>
#include <locale.h>

#include "internal.h"

void acutDelBuffer(ACHAR*& buffer) {
  delete[] buffer;
  buffer = nullptr;
}

ACHAR* NewBuffer(std::wstring_view text) {
  ACHAR* buffer = new ACHAR[text.size() + 1];
  text.copy(buffer, text.size());
  buffer[text.size()] = L'\0';
  return buffer;
}

namespace {
// Folding uses a fixed UTF-8 character table, not the process locale, so
// name lookups do not change with the user's locale settings.
locale_t FoldLocale() {
  static locale_t loc = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    if (!l) l = newlocale(LC_CTYPE_MASK, "C.utf8", locale_t(0));
    return l;
  }();
  return loc;
}

wchar_t FoldChar(wchar_t c) {
  if (c < 0x80) return (c >= L'A' && c <= L'Z') ? wchar_t(c + 32) : c;
  locale_t loc = FoldLocale();
  return loc ? wchar_t(towlower_l(wint_t(c), loc)) : c;
}
}  // namespace

std::wstring FoldName(std::wstring_view name) {
  std::wstring out(name);
  for (wchar_t& c : out) c = FoldChar(c);
  return out;
}

bool NamesEqualNoCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (FoldChar(a[i]) != FoldChar(b[i])) return false;
  return true;
}
