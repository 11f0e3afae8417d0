// The terminal: libedit's line editor in its character-at-a-time form, so
// that the main thread can serve its messages while it waits for a key.
// The keys reach the editor through a buffer of our own, so that Esc alone
// can cancel as the CAD user expects: an Esc that no other byte follows
// within a moment is the key itself, one that is followed at once starts a
// key sequence (an arrow key, Alt+key) and goes to the editor whole.
#include <editline/readline.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <optional>

#include "base/text.h"
#include "cad/host/host.h"
#include "cad/host/input_source.h"
#include "cad/host/message_pump.h"

namespace sb::cad::host {
namespace {

// How long the bytes of one key sequence may lie apart (the usual
// key-sequence timeout of line editors).
constexpr int kKeySequenceMs = 50;
constexpr unsigned char kEsc = 0x1b;

std::atomic<bool> g_interrupt{false};
std::optional<std::string> g_line;
bool g_eof = false;
std::string g_keys;  // bytes read from the terminal, not yet given to the editor
std::string g_fed;   // bytes given to the editor since its prompt was shown

void OnLine(char* line) {
  if (!line) {
    g_eof = true;
  } else {
    g_line = line;
    if (*line) add_history(line);
    free(line);
  }
  rl_callback_handler_remove();
}

void OnSigint(int) { g_interrupt = true; }

// F1 as terminals send it (xterm, VT220, the Linux console).
bool TakeF1() {
  for (const char* key : {"\x1bOP", "\x1b[11~", "\x1b[[A"}) {
    if (g_keys.rfind(key, 0) != 0) continue;
    g_keys.erase(0, std::string_view(key).size());
    return true;
  }
  return false;
}

// Reads what the terminal has within `ms` into g_keys; false at its end.
bool ReadKeys(int ms) {
  pollfd p{0, POLLIN, 0};
  if (poll(&p, 1, ms) <= 0) return true;
  char buffer[256];
  ssize_t n = read(0, buffer, sizeof buffer);
  if (n < 0) return errno == EINTR || errno == EAGAIN;
  if (n == 0) return false;
  g_keys.append(buffer, static_cast<size_t>(n));
  return true;
}

// The length of the UTF-8 character g_keys starts with; 0 when it is not
// complete yet.
size_t FirstCharLength() {
  auto b = static_cast<unsigned char>(g_keys[0]);
  size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 1;
  return g_keys.size() >= n ? n : 0;
}

// The editor's source of characters: the next one of g_keys, as a code
// point. Inside a key sequence the editor may ask for more than the loop
// has read; it then waits for the terminal.
int NextChar(FILE*) {
  while (g_keys.empty() || FirstCharLength() == 0)
    if (!ReadKeys(-1)) return EOF;
  size_t n = FirstCharLength();
  std::wstring c = sb::FromUtf8(std::string_view(g_keys).substr(0, n));
  g_fed.append(g_keys, 0, n);
  g_keys.erase(0, n);
  return c.empty() ? EOF : static_cast<int>(c[0]);
}

// Output while the prompt is shown: clear the editor's line, print, redraw.
void ClearLine() { std::fputs("\r\x1b[K", stdout); }
void Redraw() { rl_forced_update_display(); }

// Installs the hooks for the time the editor owns the line.
struct EditorOwnsLine {
  EditorOwnsLine() { Host::Get().console().SetEditorHooks(ClearLine, Redraw); }
  ~EditorOwnsLine() { Host::Get().console().SetEditorHooks(nullptr, nullptr); }
};

class Terminal final : public InputSource {
 public:
  Terminal() {
    rl_getc_function = NextChar;  // before the editor is set up
    using_history();
    struct sigaction sa {};
    sa.sa_handler = OnSigint;
    sigaction(SIGINT, &sa, nullptr);
  }

  Input Read(const std::wstring& prompt, bool wake_on_work) override {
    std::string p = sb::ToUtf8(prompt);
    g_line.reset();
    g_eof = false;
    g_interrupt = false;
    rl_callback_handler_install(p.c_str(), OnLine);
    g_fed.clear();
    // What was typed at "Command: " when queued work took the line comes
    // back: its keys are given to the editor again, edits and all.
    if (wake_on_work && !set_aside_.empty()) {
      g_keys.insert(0, set_aside_);
      set_aside_.clear();
    }
    Console& console = Host::Get().console();
    EditorOwnsLine owns;
    for (;;) {
      bool readable = WaitForInputOrMessages(0, std::chrono::milliseconds(100));
      if (g_interrupt.exchange(false)) return Cancelled(console);
      if (readable && !ReadKeys(0)) g_eof = true;
      while (!g_keys.empty() && !g_line && !g_eof) {
        if (static_cast<unsigned char>(g_keys[0]) == kEsc && g_keys.size() == 1) {
          if (!ReadKeys(kKeySequenceMs)) break;
          if (g_keys.size() == 1) {
            g_keys.clear();
            return Cancelled(console);
          }
        }
        // F1 is HELP at "Command: ", as the host's message promises; it does
        // nothing at other prompts.
        if (TakeF1()) {
          if (!wake_on_work) continue;
          console.SetEditorHooks(nullptr, nullptr);
          rl_callback_handler_remove();
          ClearLine();
          console.Print(prompt + L"HELP\n");
          return {Input::Kind::Text, L"HELP"};
        }
        if (FirstCharLength() == 0 && !ReadKeys(kKeySequenceMs)) break;
        rl_callback_read_char();
      }
      if (g_line || g_eof) console.SetEditorHooks(nullptr, nullptr);
      if (g_line) {
        console.NoteLineStart();
        return {Input::Kind::Text, sb::FromUtf8(*g_line)};
      }
      if (g_eof) {
        rl_callback_handler_remove();
        console.Print(L"\n");
        return {Input::Kind::End, {}};
      }
      if (wake_on_work && WorkPending()) {
        // Queued work (input sent by a timer) runs now; the prompt and what
        // was typed come back after it.
        set_aside_ = g_fed;
        console.SetEditorHooks(nullptr, nullptr);
        rl_callback_handler_remove();
        ClearLine();
        console.NoteLineStart();
        return {Input::Kind::Wake, {}};
      }
    }
  }
  bool IsScript() const override { return false; }
  bool EndsForGood() const override { return false; }
  std::wstring Position() const override { return L"terminal"; }

 private:
  // Esc or Ctrl+C: the typed text goes, the prompt is answered with a cancel.
  static Input Cancelled(Console& console) {
    console.SetEditorHooks(nullptr, nullptr);
    rl_callback_handler_remove();
    console.Print(L"\n");
    console.NoteLineStart();
    return {Input::Kind::Cancel, {}};
  }

  std::string set_aside_;
};

}  // namespace

std::unique_ptr<InputSource> TerminalInput() { return std::make_unique<Terminal>(); }

}  // namespace sb::cad::host
