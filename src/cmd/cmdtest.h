#pragma once
// The diagnostic behind "sbtest": checks that the spreadsheet can be reached
// (attached to, or started), made interactive and visible, and that a
// workbook can be taken or added and activated. Each step prints a
// checkpoint line "DEBUG: cmd\cmdtest (n)". Member failures raise
// _com_error (reported by the command's wrapper). True when it ran to its end.
bool RunExcelTest();
