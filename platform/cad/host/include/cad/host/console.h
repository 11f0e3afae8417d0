#pragma once
// The command line's output: UTF-8 on standard output. It remembers whether
// the last character was a line end, so that "Command: " always starts on a
// fresh line as the host's command line does.
#include <atomic>
#include <mutex>
#include <string>
#include <string_view>

namespace sb::cad::host {

class Console {
 public:
  void Print(std::wstring_view text);
  // Starts a new line unless the output is at the start of one.
  void EnsureLineStart();
  // Tells the console that something else (the line editor) ended the line.
  void NoteLineStart() { at_line_start_ = true; }
  bool at_line_start() const { return at_line_start_; }
  // While the line editor shows a prompt, output made meanwhile (a timer's
  // message) must not land behind it: the editor installs these to clear its
  // line before and draw prompt and input again after. Null removes them.
  void SetEditorHooks(void (*before)(), void (*after)());
  // Also hands everything printed to `tee` (the host's window shows the
  // command line there); null removes it.
  void SetTee(void (*tee)(std::wstring_view text));

 private:
  std::mutex mutex_;
  void (*before_)() = nullptr;
  void (*after_)() = nullptr;
  void (*tee_)(std::wstring_view) = nullptr;
  std::atomic<bool> at_line_start_{true};
};

}  // namespace sb::cad::host
