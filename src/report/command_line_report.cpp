/*
 * Words counts and name lists for messages, and prints finished lines through the host.
 */
#include "report/command_line_report.h"

#include "app/host/host_api.h"

// The text goes in as an argument, so a percent sign in it prints as it stands.
void ReportLine(const std::wstring& text) { (void)acutPrintf(L"\n%ls\n", text.c_str()); }

std::wstring GroupedCount(long count) {
  std::wstring digits = std::to_wstring(count < 0 ? -count : count);
  // Working from the right keeps the remaining positions valid: 1234567 gets a comma at 4, then at
  // 1.
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, L",");
  return count < 0 ? L"-" + digits : digits;
}

std::wstring Counted(long count, const wchar_t* one, const wchar_t* many) {
  return GroupedCount(count) + L" " + (count == 1 ? one : many);
}

void ReportNoSpreadsheet(const wchar_t* consequence) {
  ReportLine(std::wstring(L"No spreadsheet application is running; ") + consequence + L".");
}

std::wstring JoinedNames(const std::vector<std::wstring>& names) {
  std::wstring text;
  for (const std::wstring& name : names) text += (text.empty() ? L"" : L", ") + name;
  return text;
}
