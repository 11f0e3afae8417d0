#pragma once
// Splits a command line into arguments with the rules Windows programs use
// (those of CommandLineToArgvW): the program name ends at the first blank or
// is quoted, without backslash processing; in the arguments after it blanks
// separate, double quotes group, 2n backslashes before a quote give n
// backslashes and the quote groups, 2n+1 give n and a literal quote, other
// backslashes are literal, and "" inside quotes is a literal quote.
#include <string>
#include <vector>

namespace sb::com {

std::vector<std::wstring> SplitCommandLine(const std::wstring& line);

}  // namespace sb::com
