// The framework's backend inside the CAD host.
#include "framework/host_backend.h"

#include <optional>

#include "cad/acedmenu.h"
#include "cad/host/host.h"
#include "cad/host/message_pump.h"
#include "framework/backend.h"

namespace sb::ui {

namespace {

// The host's input as a dialog's source: one line looked at ahead.
class HostSource : public ActionSource {
 public:
  Kind Peek(std::wstring& line) override {
    if (sb::cad::host::Host::Get().stopping()) return Kind::Stop;
    if (!ahead_) {
      if (ended_) return Kind::End;
      sb::cad::host::Input in = sb::cad::host::Host::Get().ReadDialogInput(prompt_);
      switch (in.kind) {
        case sb::cad::host::Input::Kind::Text: ahead_ = in.text; break;
        case sb::cad::host::Input::Kind::Cancel: ahead_ = L"~cancel"; break;
        case sb::cad::host::Input::Kind::Wake: return Kind::Wait;
        case sb::cad::host::Input::Kind::End: ended_ = true; return Kind::End;
      }
    }
    line = *ahead_;
    return Kind::Line;
  }
  void Take() override { ahead_.reset(); }
  void GiveBack(const std::wstring& line) override {
    sb::cad::host::Host::Get().QueueInput(line, /*echo=*/false, /*front=*/true);
  }
  void EndOfDialog(bool outermost) override {
    // A line read ahead that no dialog took belongs to the command line.
    if (outermost && ahead_) {
      GiveBack(*ahead_);
      ahead_.reset();
    }
  }
  void Print(const std::wstring& text) override {
    sb::cad::host::Console& console = sb::cad::host::Host::Get().console();
    console.EnsureLineStart();
    console.Print(text);
  }
  void SetPrompt(const std::wstring& prompt) override { prompt_ = prompt; }
  // As any input the host refuses: a script's run ends there (status 1),
  // a person is asked again.
  void Refuse(const std::wstring& reason) override {
    Print(L"Dialog: " + reason + L"\n");
    sb::cad::host::Host::Get().Refuse(reason, /*printed=*/true);
  }

 private:
  std::optional<std::wstring> ahead_;
  bool ended_ = false;
  std::wstring prompt_ = L"Dialog> ";
};


// While this library is loaded, boxes without a dialog belong to the host's
// main window and modal loops serve the host's messages; unloading takes
// both back, so the framework never calls into code that is gone.
struct HostHooks {
  HostHooks() {
    sb::ui::SetMainWindowSource(&adsw_acadMainWnd);
    sb::ui::SetMessagePump(&HostPump);
  }
  ~HostHooks() {
    sb::ui::SetBackend(nullptr);
    sb::ui::SetMessagePump(nullptr);
    sb::ui::SetMainWindowSource(nullptr);
  }
  static void HostPump(std::chrono::milliseconds timeout) {
    if (timeout.count() > 0) sb::cad::host::WaitForInputOrMessages(-1, timeout);
    else sb::cad::host::PumpMessages();
  }
} g_hostHooks;

}  // namespace

static std::function<std::shared_ptr<Backend>()>& WindowedMaker() {
  static std::function<std::shared_ptr<Backend>()> make;
  return make;
}

void InstallHostBackend() {
  SetMessagePump(&HostHooks::HostPump);
  SetMainWindowSource(&adsw_acadMainWnd);
  bool batch = sb::cad::host::Host::Get().IsBatch();
  if (!batch && WindowedMaker()) {
    SetBackend(WindowedMaker()());
    return;
  }
  SetBackend(MakeScriptedBackend(std::make_shared<HostSource>(), /*interactive=*/!batch));
}

void SetHostWindowedBackend(std::function<std::shared_ptr<Backend>()> make) { WindowedMaker() = std::move(make); }

}  // namespace sb::ui
