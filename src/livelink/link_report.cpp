/*
 * Words a dropped edit as one command line message, placing the cell by sheet, column letters and
 * row, then naming the handle and tag.
 */
#include "livelink/link_report.h"

#include "excel/sheet_limits.h"
#include "report/command_line_report.h"

void ReportEditNotApplied(const XLChangeInfo& change, const std::wstring& tag, const std::wstring& handle) {
  ReportLine(L"The edit of cell " + std::wstring(change.SheetName) + L"!" + ColumnLetters(change.Column) +
             std::to_wstring(change.Row) + L" is not applied: no reference with handle " + handle +
             L" carries an attribute " + tag + L".");
}
