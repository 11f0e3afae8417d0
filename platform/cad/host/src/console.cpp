/*
 * Writes text to standard output as UTF-8, with optional hooks around each write and an optional
 * tee that receives the same text.
 */
#include "cad/host/console.h"

#include <cstdio>
#include <mutex>

#include "base/text.h"

namespace sb::cad::host {

void Console::Print(std::wstring_view text) {
  if (text.empty()) return;
  std::lock_guard lock(mutex_);
  std::string utf8 = sb::ToUtf8(text);
  if (before_) before_();
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  if (after_ && text.back() != L'\n') std::fputc('\n', stdout);
  std::fflush(stdout);
  // With an after hook, a missing newline was added above, so the line counts as finished.
  at_line_start_ = after_ ? true : text.back() == L'\n';
  if (after_) after_();
  if (tee_) tee_(text);
}

void Console::SetTee(void (*tee)(std::wstring_view text)) {
  std::lock_guard lock(mutex_);
  tee_ = tee;
}

void Console::SetEditorHooks(void (*before)(), void (*after)()) {
  std::lock_guard lock(mutex_);
  before_ = before;
  after_ = after;
}

void Console::EnsureLineStart() {
  bool needed;
  {
    // Print takes this mutex too, so it is released before that call.
    std::lock_guard lock(mutex_);
    needed = !at_line_start_;
  }
  if (needed) Print(L"\n");
}

}  // namespace sb::cad::host
