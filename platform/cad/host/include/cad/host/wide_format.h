#pragma once
// printf formatting of wide texts with the host platform's meaning of the
// conversions: in a wide format "%s" and "%c" take wide arguments (as on the
// host), "%hs" / "%hc" narrow ones; "%ls" and "%S" are wide too. The C
// library here reads "%s" as narrow, so formats are rewritten before use.
#include <cstdarg>
#include <string>

namespace sb::cad::host {

std::wstring VFormatWide(const wchar_t* format, va_list args);
// The rewritten format (exposed for tests).
std::wstring HostFormatToLibc(const wchar_t* format);

}  // namespace sb::cad::host
