#pragma once
// Product texts are wide strings; files, sockets and terminals speak UTF-8.
// These two conversions are the only place that crossing happens. Invalid
// UTF-8 bytes become U+FFFD rather than failing, so a damaged file still reads;
// wide characters outside Unicode are written as U+FFFD too.
#include <string>
#include <string_view>

namespace sb {

std::string ToUtf8(std::wstring_view text);
std::wstring FromUtf8(std::string_view text);
// The same into a string kept by the caller, which keeps its room: for hot
// paths that convert text after text.
void AssignUtf8(std::wstring_view text, std::string& out);
void AssignWide(std::string_view text, std::wstring& out);

// ASCII-only case folding for names the platform compares ignoring case
// (registry keys, INI sections, keywords). Locale-aware comparison of user
// data is not this: it belongs to the callers that need it.
wchar_t AsciiLower(wchar_t c);
bool EqualsNoCase(std::wstring_view a, std::wstring_view b);
int CompareNoCase(std::wstring_view a, std::wstring_view b);

}  // namespace sb
