#include "cad/host/console.h"

#include <cstdio>
#include <mutex>

#include "base/text.h"

namespace cadhost {

void Console::Print(std::wstring_view text) {
  if (text.empty()) return;
  std::lock_guard lock(mutex_);
  std::string utf8 = sb::ToUtf8(text);
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  std::fflush(stdout);
  at_line_start_ = text.back() == L'\n';
}

void Console::EnsureLineStart() {
  bool needed;
  {
    std::lock_guard lock(mutex_);
    needed = !at_line_start_;
  }
  if (needed) Print(L"\n");
}

}  // namespace cadhost
