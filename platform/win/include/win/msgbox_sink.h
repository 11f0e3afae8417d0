#pragma once
// Where message boxes go. One sink serves the process:
//   HeadlessMessageBoxSink  records every box and answers at once with an
//                           answer queued by the test or script, or else with
//                           the default button (MB_DEFBUTTON1..4);
//   TerminalMessageBoxSink  prints "[caption] text" and, when the buttons
//                           leave a choice, asks on the terminal.
// Until one is installed, the process uses a terminal sink when standard
// input is a terminal and a headless one otherwise; SHEETBOND_MSGBOX=headless
// or =terminal overrides that choice.
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "win/msgbox.h"

namespace sb::win {

struct MessageBoxRecord {
  HWND owner = nullptr;
  std::wstring caption;
  std::wstring text;
  UINT type = 0;     // as given
  UINT icon = 0;     // type & MB_ICONMASK
  UINT buttons = 0;  // type & MB_TYPEMASK
  int answer = 0;    // what MessageBoxW returned
};

// The buttons of a box, in order (IDOK, IDCANCEL, ...), and its default.
std::vector<int> ButtonsOf(UINT type);
int DefaultButtonOf(UINT type);
// "OK", "Cancel", "Yes", ... for a button id.
const wchar_t* ButtonName(int id);

class MessageBoxSink {
 public:
  virtual ~MessageBoxSink() = default;
  // Shows the box (caption, text, type filled in) and returns one of its buttons.
  virtual int Show(const MessageBoxRecord& box) = 0;
};

// Installs a sink for the whole process and returns the one it replaces;
// null puts the automatic choice back.
std::shared_ptr<MessageBoxSink> SetMessageBoxSink(std::shared_ptr<MessageBoxSink> sink);

class HeadlessMessageBoxSink : public MessageBoxSink {
 public:
  // `on_show`, when given, sees each box with its answer (a batch host prints
  // "[caption] text" from it).
  explicit HeadlessMessageBoxSink(std::function<void(const MessageBoxRecord&)> on_show = {});
  int Show(const MessageBoxRecord& box) override;

  // The answer for the next box. An answer that box does not offer is not
  // used: the box gets its default button and the queued answer is dropped.
  void QueueAnswer(int id);
  std::vector<MessageBoxRecord> Boxes() const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::function<void(const MessageBoxRecord&)> on_show_;
  std::deque<int> answers_;
  std::vector<MessageBoxRecord> boxes_;
};

class TerminalMessageBoxSink : public MessageBoxSink {
 public:
  // Prints on `out`, reads answers from `in`: a button's first letter (or its
  // name), ignoring case (where two buttons share a letter it means the first
  // of them, and the name picks either); an empty line takes the default; at
  // the end of the input the box is cancelled when it can be, else gets its
  // default.
  explicit TerminalMessageBoxSink(std::FILE* in = stdin, std::FILE* out = stdout);
  int Show(const MessageBoxRecord& box) override;

 private:
  std::FILE* in_;
  std::FILE* out_;
};

}  // namespace sb::win
