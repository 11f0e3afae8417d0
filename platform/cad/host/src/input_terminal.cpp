// The terminal: libedit's line editor in its character-at-a-time form, so
// that the main thread can serve its messages while it waits for a key.
#include <editline/readline.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <optional>

#include "base/text.h"
#include "cad/host/host.h"
#include "cad/host/input_source.h"
#include "cad/host/message_pump.h"

namespace cadhost {
namespace {

std::atomic<bool> g_interrupt{false};
std::optional<std::string> g_line;
bool g_eof = false;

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
    Console& console = Host::Get().console();
    EditorOwnsLine owns;
    for (;;) {
      bool readable = WaitForInputOrMessages(0, std::chrono::milliseconds(100));
      if (g_interrupt.exchange(false)) {
        console.SetEditorHooks(nullptr, nullptr);
        rl_callback_handler_remove();
        console.Print(L"\n");
        console.NoteLineStart();
        return {Input::Kind::Cancel, {}};
      }
      if (readable) rl_callback_read_char();
      if (g_line || g_eof) console.SetEditorHooks(nullptr, nullptr);
      if (g_line) {
        console.NoteLineStart();
        std::wstring text = sb::FromUtf8(*g_line);
        if (text == L"\x1b") return {Input::Kind::Cancel, {}};
        return {Input::Kind::Text, text};
      }
      if (g_eof) {
        console.Print(L"\n");
        return {Input::Kind::End, {}};
      }
      if (wake_on_work && WorkPending()) {
        // Queued work (input sent by a timer) runs now; the prompt comes back after it.
        console.SetEditorHooks(nullptr, nullptr);
        rl_callback_handler_remove();
        ClearLine();
        console.NoteLineStart();
        return {Input::Kind::Wake, {}};
      }
    }
  }
  bool IsScript() const override { return false; }
  std::wstring Position() const override { return L"terminal"; }
};

}  // namespace

std::unique_ptr<InputSource> TerminalInput() { return std::make_unique<Terminal>(); }

}  // namespace cadhost
