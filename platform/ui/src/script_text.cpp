/*
 * Cuts, trims, lowers, parses and quotes text for the scripted backend, with no state kept between
 * calls.
 */
#include "script_text.h"

#include <cwctype>
#include <sstream>

#include "base/text.h"

namespace sb::ui::script {

std::vector<std::wstring> Split(const std::wstring& line) {
  std::vector<std::wstring> words;
  std::wistringstream in(line);
  std::wstring w;
  while (in >> w) words.push_back(w);
  return words;
}

// For text that is all whitespace a reaches b, the second loop does not run, and the result is
// empty.
std::wstring Trim(const std::wstring& text) {
  size_t a = 0, b = text.size();
  while (a < b && std::iswspace(text[a])) ++a;
  while (b > a && std::iswspace(text[b - 1])) --b;
  return text.substr(a, b - a);
}

std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = sb::AsciiLower(c);
  return text;
}

// The whole text must be used up: "12" gives 12, while "12a" stops at the a and fails with out
// already set to 12.
bool ParseInt(const std::wstring& text, long& out) {
  if (text.empty()) return false;
  wchar_t* end = nullptr;
  out = std::wcstol(text.c_str(), &end, 10);
  return end && *end == L'\0';
}

std::wstring Quote(const std::wstring& text) {
  std::wstring out = L"\"";
  for (wchar_t c : text) {
    if (c == L'\n') out += L"\\n";
    else if (c == L'\r') out += L"\\r";
    else if (c == L'"') out += L"\\\"";
    else out += c;
  }
  return out + L"\"";
}

}  // namespace sb::ui::script
