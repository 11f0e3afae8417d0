#include "system_message.h"

#include <cstdarg>

// The message table belongs to the Windows stand-in. It is bound weakly so
// that this library also works in a process without it: the lookup then
// finds no text and callers use their own fallback texts.
extern "C" DWORD FormatMessageW(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId,
                                LPWSTR lpBuffer, DWORD nSize, va_list* Arguments) __attribute__((weak));

namespace sb::com {

namespace {
constexpr DWORD kFromSystem = 0x00001000;    // FORMAT_MESSAGE_FROM_SYSTEM
constexpr DWORD kIgnoreInserts = 0x00000200;  // FORMAT_MESSAGE_IGNORE_INSERTS
}  // namespace

std::optional<std::wstring> SystemMessageText(HRESULT code) {
  if (FormatMessageW == nullptr) return std::nullopt;
  wchar_t buffer[1024];
  DWORD n = FormatMessageW(kFromSystem | kIgnoreInserts, nullptr, static_cast<DWORD>(code),
                           MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buffer, 1024, nullptr);
  if (n == 0 || n >= 1024) return std::nullopt;
  std::wstring text(buffer, n);
  if (!text.empty() && text.back() == L'\n') {
    text.pop_back();
    if (!text.empty() && text.back() == L'\r') text.pop_back();
  }
  return text;
}

}  // namespace sb::com
