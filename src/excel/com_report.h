#pragma once
// The one message box that tells the user why a command talking to the
// spreadsheet failed. The command wrappers catch the failure once and call
// the report of its kind; each shows its text with the framework's message
// box (an OK button, no help context).
#include <string>

#include "com/com_error.h"
#include "com/ole_exception.h"

// "COM error!", the code (eight lower-case hexadecimal digits), its meaning,
// the server's source and description ("null" when missing), one per line.
void ReportComError(const _com_error& e);
// "Ole Error : 0x" and the status code in eight upper-case hexadecimal digits.
void ReportOleError(const COleException& e);
// "Dispatch error : " and the description.
void ReportDispatchError(const COleDispatchException& e);

// The texts the reports show.
std::wstring ComErrorText(const _com_error& e);
std::wstring OleErrorText(const COleException& e);
std::wstring DispatchErrorText(const COleDispatchException& e);
