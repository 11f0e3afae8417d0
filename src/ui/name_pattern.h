#pragma once
// The wildcard patterns a person types in the filter dialog to narrow the
// block names.
#include <string_view>

// True when `pattern` matches the whole of `name`, compared character by
// character and case-sensitively: "?" stands for exactly one character, "*"
// for any run of characters (none included), every other character only for
// itself. "*" matches every name; an empty pattern matches none.
[[nodiscard]] bool MatchesNamePattern(std::wstring_view pattern, std::wstring_view name);
