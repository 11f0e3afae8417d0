/*
 * Rewrites format strings whose plain %s and %c take wide arguments, as on Windows, into the C
 * library's %ls and %lc, then prints with a buffer that grows until the result fits.
 */
#include "cad/host/wide_format.h"

#include <cwchar>
#include <cwctype>

namespace sb::cad::host {

std::wstring HostFormatToLibc(const wchar_t* format) {
  std::wstring out;
  for (const wchar_t* p = format; *p; ++p) {
    out += *p;
    if (*p != L'%') continue;
    ++p;
    if (*p == L'%') {
      out += *p;
      continue;
    }
    // flags, width, precision
    while (*p && std::wcschr(L"-+ #0123456789.*", *p)) out += *p++;
    bool narrow = false, wide = false;
    if (*p == L'h' && (p[1] == L's' || p[1] == L'c')) {
      narrow = true;
      ++p;
    } else if (*p == L'l' && (p[1] == L's' || p[1] == L'c')) {
      wide = true;
      ++p;
    } else if (*p == L'w' && (p[1] == L's' || p[1] == L'c')) {
      wide = true;
      ++p;
    }
    while (*p && std::wcschr(L"hlLqjzt", *p)) out += *p++;
    // A format may end inside a conversion; going on would let the loop's ++p step past the
    // terminator.
    if (!*p) break;
    if (*p == L's' || *p == L'c') {
      // So %-10s becomes %-10ls, while %hs has lost its h and goes out as the narrow %s.
      if (!narrow) out += L'l';
      out += *p;
    } else if (*p == L'S' || *p == L'C') {
      out += L'l';
      out += static_cast<wchar_t>(std::towlower(*p));
    } else {
      out += *p;
    }
    (void)wide;
  }
  return out;
}

std::wstring VFormatWide(const wchar_t* format, va_list args) {
  std::wstring fmt = HostFormatToLibc(format);
  std::wstring out(512, L'\0');
  for (;;) {
    va_list copy;
    // A print uses up the list it is given, so each try needs its own copy.
    va_copy(copy, args);
    int n = std::vswprintf(out.data(), out.size(), fmt.c_str(), copy);
    va_end(copy);
    if (n >= 0) {
      out.resize(static_cast<size_t>(n));
      return out;
    }
    // A negative result doesn't tell a short buffer from a conversion error, so the growth must
    // end: 512, 2048 and on up to 8388608 characters, then empty text.
    if (out.size() > (1u << 22)) return L"";
    out.resize(out.size() * 4);
  }
}

}  // namespace sb::cad::host
