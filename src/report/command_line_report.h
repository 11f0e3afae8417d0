#pragma once
// What the module tells the person on the host's command line: one line per
// outcome, written as the host's own messages are (a batch transcript stays
// readable, where a message box would interrupt it).
#include <string>
#include <vector>

// Prints the line on a line of its own.
void ReportLine(const std::wstring& text);
// 1204 as "1,204": counts read as the host prints them.
std::wstring GroupedCount(long count);
// "1 reference" / "3 references".
std::wstring Counted(long count, const wchar_t* one, const wchar_t* many);
// DOOR, WINDOW, TITLE
std::wstring JoinedNames(const std::vector<std::wstring>& names);
// Import, Connect and the like with no spreadsheet to reach: what follows.
void ReportNoSpreadsheet(const wchar_t* consequence);
