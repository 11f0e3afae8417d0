/*
 * Fetches the system's text for a code into a fixed buffer and trims the line break at its end.
 */
#include "system_message.h"

#include "win/error_text.h"
#include "win/resources.h"

namespace sb::com {

std::optional<std::wstring> SystemMessageText(HRESULT code) {
  wchar_t buffer[1024];
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           static_cast<DWORD>(code), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buffer, 1024, nullptr);
  if (n == 0 || n >= 1024) return std::nullopt;
  std::wstring text(buffer, n);
  // L"Done.\r\n" becomes L"Done."; a lone L'\n' goes too, a lone L'\r' stays.
  if (!text.empty() && text.back() == L'\n') {
    text.pop_back();
    if (!text.empty() && text.back() == L'\r') text.pop_back();
  }
  return text;
}

}  // namespace sb::com
