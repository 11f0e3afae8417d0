#pragma once
// The command line's output: UTF-8 on standard output. It remembers whether
// the last character was a line end, so that "Command: " always starts on a
// fresh line as the host's command line does.
#include <atomic>
#include <mutex>
#include <string>
#include <string_view>

namespace cadhost {

class Console {
 public:
  void Print(std::wstring_view text);
  // Starts a new line unless the output is at the start of one.
  void EnsureLineStart();
  // Tells the console that something else (the line editor) ended the line.
  void NoteLineStart() { at_line_start_ = true; }
  bool at_line_start() const { return at_line_start_; }

 private:
  std::mutex mutex_;
  std::atomic<bool> at_line_start_{true};
};

}  // namespace cadhost
