// The installed backend, the headless one, the message pump and the main
// window.
#include "framework/backend.h"

#include <cstdio>
#include <mutex>

#include "base/text.h"
#include "framework/dialog.h"

namespace sb::ui {

namespace {

// No one sits at a headless dialog: it is cancelled, menus and file dialogs
// are dismissed.
class HeadlessBackend : public Backend {
 public:
  void RunModal(CDialog& dialog) override { dialog.EndDialog(IDCANCEL); }
  UINT ChoosePopupCommand(CMenu&, CWnd*) override { return 0; }
  std::optional<std::wstring> ChooseFile(CFileDialog&) override { return std::nullopt; }
};

// Process-wide settings behind one lock. The functions below hold the lock just long enough to
// read or swap a member, and run the pump or the window source after releasing it.
struct Installed {
  std::mutex lock;
  std::shared_ptr<Backend> backend;
  MessagePump pump;
  HWND (*mainWindow)() = nullptr;
};

Installed& TheInstalled() {
  static Installed installed;
  return installed;
}

void DefaultPump(std::chrono::milliseconds timeout) {
  // With no handles to wait for, this returns on new input or at the timeout. A timeout of zero
  // skips the wait and only drains the queue.
  if (timeout.count() > 0)
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(timeout.count()), QS_ALLINPUT);
  MSG msg;
  // Bounded, so a timer that is always due cannot keep the loop here.
  for (int i = 0; i < 1000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
    if (msg.message == WM_QUIT) {
      // The quit request belongs to the outer loop: leave it for it.
      PostQuitMessage(static_cast<int>(msg.wParam));
      // Without leaving the loop, the next PeekMessageW would fetch the quit message just posted
      // and post it again, up to the bound.
      break;
    }
    DispatchMessageW(&msg);
  }
}

class Lines : public ActionSource {
 public:
  Lines(std::vector<std::wstring> lines, std::function<void(const std::wstring&)> out)
      : lines_(std::move(lines)), out_(std::move(out)) {}
  // Looks at the next line without consuming it: repeated calls give the same line until Take
  // moves on.
  Kind Peek(std::wstring& line) override {
    if (next_ >= lines_.size()) return Kind::End;
    line = lines_[next_];
    return Kind::Line;
  }
  void Take() override {
    if (next_ < lines_.size()) ++next_;
  }
  // Steps back only when the line equals the one last taken. After taking "a" and "b", giving back
  // "b" makes it next again, while giving back "c" changes nothing.
  void GiveBack(const std::wstring& line) override {
    if (next_ > 0 && lines_[next_ - 1] == line) --next_;
  }
  void Print(const std::wstring& text) override {
    if (out_) {
      out_(text);
    } else {
      std::string utf8 = sb::ToUtf8(text);
      std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    }
  }

 private:
  std::vector<std::wstring> lines_;
  size_t next_ = 0;
  std::function<void(const std::wstring&)> out_;
};

}  // namespace

// Returns the earlier backend so that the caller can put it back later. A null pointer selects the
// headless backend.
std::shared_ptr<Backend> SetBackend(std::shared_ptr<Backend> backend) {
  Installed& i = TheInstalled();
  std::lock_guard<std::mutex> guard(i.lock);
  std::shared_ptr<Backend> before = std::move(i.backend);
  i.backend = std::move(backend);
  return before;
}

// The reference carries no share of ownership: an installed backend must be kept alive by its
// owner while a caller still uses it.
Backend& CurrentBackend() {
  static HeadlessBackend headless;
  Installed& i = TheInstalled();
  std::lock_guard<std::mutex> guard(i.lock);
  return i.backend ? *i.backend : headless;
}

void SetMessagePump(MessagePump pump) {
  Installed& i = TheInstalled();
  std::lock_guard<std::mutex> guard(i.lock);
  i.pump = std::move(pump);
}

void ServeMessages(std::chrono::milliseconds timeout) {
  MessagePump pump;
  {
    Installed& i = TheInstalled();
    std::lock_guard<std::mutex> guard(i.lock);
    // Work on a copy, because the pump may dispatch messages whose handlers call back into these
    // functions, and std::mutex cannot be locked twice by one thread.
    pump = i.pump;
  }
  if (pump) pump(timeout);
  else DefaultPump(timeout);
}

void SetMainWindowSource(HWND (*source)()) {
  Installed& i = TheInstalled();
  std::lock_guard<std::mutex> guard(i.lock);
  i.mainWindow = source;
}

HWND MainWindow() {
  HWND (*source)() = nullptr;
  {
    Installed& i = TheInstalled();
    std::lock_guard<std::mutex> guard(i.lock);
    // The source is called after the lock is released, so it may itself use the functions of this
    // group.
    source = i.mainWindow;
  }
  return source ? source() : nullptr;
}

std::unique_ptr<ActionSource> LinesSource(std::vector<std::wstring> lines,
                                          std::function<void(const std::wstring&)> out) {
  return std::make_unique<Lines>(std::move(lines), std::move(out));
}

}  // namespace sb::ui
