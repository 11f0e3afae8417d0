#pragma once
// The keyword prompt of the "sbond" command and the table that sends each
// keyword to its handler.
#include <cstddef>

// A keyword's handler: no argument, true when it ran to its end.
using KeywordHandler = bool (*)();

struct KeywordEntry {
  const wchar_t* Keyword;  // the global keyword acedGetKword answers
  // Null: the keyword is accepted, nothing runs and the command answers
  // false ("Export4").
  KeywordHandler Handler;
};

// The table in the order the dispatcher compares, and its length.
extern const KeywordEntry kKeywordTable[];
extern const std::size_t kKeywordCount;

// Asks for a keyword (Enter is "Export") and runs the handler of every entry
// whose keyword matches, ignoring case: the result of the last handler that
// ran, false when none did or the prompt was cancelled. The resource module
// is current throughout.
bool DispatchKeyword();
// The same for a keyword already chosen.
bool RunKeyword(const wchar_t* keyword);

// Runs `handler` in place of the table's for `keyword` (compared ignoring
// case); false when the table has no such keyword. A seam for test builds of
// the module, which put handlers of their own in place of the product's; the
// table itself stays as written.
bool SetKeywordHandler(const wchar_t* keyword, KeywordHandler handler);

// The handlers of this part of the module.
bool ToolbarKeyword();
bool HelpKeyword();
