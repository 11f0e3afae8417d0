// MessageBoxW: the box's buttons, the installed sink, the automatic choice.
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "win/msgbox_sink.h"
#include "win/winerror.h"
#include "win/kernel.h"

namespace sb::win {
namespace {

// Shows message boxes through a replaceable sink and makes sure the answer is a button the box
// has. MessageBoxW checks the type, fills a record, takes the installed sink or picks one on first
// use, and calls its Show. The slot's two mutexes are separate so that a sink can be replaced
// while a box is still open.
struct SinkSlot {
  std::mutex mutex;        // guards `sink`
  std::mutex show_mutex;   // one box at a time, as a modal box allows
  std::shared_ptr<MessageBoxSink> sink;
};

SinkSlot& Slot() {
  static SinkSlot* slot = new SinkSlot;
  return *slot;
}

std::shared_ptr<MessageBoxSink> AutomaticSink() {
  const char* choice = std::getenv("SHEETBOND_MSGBOX");
  // Any non-empty value other than "terminal" means headless; unset or empty, the choice depends
  // on whether standard input is a terminal.
  const bool terminal = choice && *choice ? std::strcmp(choice, "terminal") == 0 : isatty(STDIN_FILENO) == 1;
  if (terminal) return std::make_shared<TerminalMessageBoxSink>();
  return std::make_shared<HeadlessMessageBoxSink>();
}

}  // namespace

std::vector<int> ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OK: return {IDOK};
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    case MB_CANCELTRYCONTINUE: return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
    default: return {};
  }
}

// A default button beyond the last one falls back to the first, as Windows does.
int DefaultButtonOf(UINT type) {
  const std::vector<int> buttons = ButtonsOf(type);
  if (buttons.empty()) return 0;
  // The default-button bits count in steps of 0x100: MB_YESNO with 0x100 gives index 1, IDNO,
  // while MB_OK with 0x100 has no such button and gives IDOK.
  const size_t index = (type & MB_DEFMASK) >> 8;
  return index < buttons.size() ? buttons[index] : buttons.front();
}

const wchar_t* ButtonName(int id) {
  switch (id) {
    case IDOK: return L"OK";
    case IDCANCEL: return L"Cancel";
    case IDABORT: return L"Abort";
    case IDRETRY: return L"Retry";
    case IDIGNORE: return L"Ignore";
    case IDYES: return L"Yes";
    case IDNO: return L"No";
    case IDTRYAGAIN: return L"Try Again";
    case IDCONTINUE: return L"Continue";
    default: return L"?";
  }
}

// Returns the previous sink. Installing null makes the next box choose automatically again.
std::shared_ptr<MessageBoxSink> SetMessageBoxSink(std::shared_ptr<MessageBoxSink> sink) {
  std::lock_guard<std::mutex> hold(Slot().mutex);
  std::swap(Slot().sink, sink);
  return sink;
}

}  // namespace sb::win

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  using namespace sb::win;
  if (ButtonsOf(type).empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  MessageBoxRecord box;
  box.owner = owner;
  box.caption = caption ? caption : L"Error";
  box.text = text ? text : L"";
  box.type = type;
  box.icon = type & MB_ICONMASK;
  box.buttons = type & MB_TYPEMASK;
  std::shared_ptr<MessageBoxSink> sink;
  {
    std::lock_guard<std::mutex> hold(Slot().mutex);
    if (!Slot().sink) Slot().sink = AutomaticSink();
    // The copy keeps the sink alive through Show even if another is installed meanwhile.
    sink = Slot().sink;
  }
  std::lock_guard<std::mutex> one_at_a_time(Slot().show_mutex);
  try {
    // An answer the box does not offer is replaced: IDYES from an MB_OK box becomes IDOK.
    int answer = sink->Show(box);
    for (int b : ButtonsOf(type))
      if (b == answer) return answer;
    return DefaultButtonOf(type);
  } catch (...) {
    // A sink that fails answers as a dismissed box would.
    return DefaultButtonOf(type);
  }
}

BOOL MessageBeep(UINT) { return TRUE; }
