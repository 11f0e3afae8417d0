#pragma once
// The host's main window: the menu bar (the host's menus and the pull-downs
// of the loaded menu groups, where the groups put them), the shown
// toolbars, one tab per space of the current drawing over the drawing
// view, the command line pane, and a progress bar while a command runs.
//
// While a command runs (and asks nothing) the window stays live but takes
// no command input: the menus, toolbars, tabs and the command line are off,
// so nothing is queued for the command to read and nothing re-enters the
// host; the view still repaints, pans and zooms, and Escape asks the
// command to stop (Host::RequestBreak).
#include <QMainWindow>
#include <memory>
#include <string>

#include "win/types.h"

class QProgressBar;
class QLabel;
class QTabBar;

namespace sb::cad::host {
class InputSource;
}

namespace sb::sbcad {

class CommandPane;
class DrawingView;

class MainWindow : public QMainWindow {
 public:
  MainWindow();
  ~MainWindow() override;

  // Follows the host: the drawing shown, its spaces, the menus and
  // toolbars, what the command line printed, whether a command runs.
  void Sync();
  CommandPane& pane() { return *pane_; }
  DrawingView& view() { return *view_; }
  bool closing() const { return closing_; }
  // The progress bar and the input that is off meanwhile, while a command
  // runs; the bar's amount from the host's count (command_progress.h).
  void ShowCommandRunning(bool running);
  void ShowProgress();
  bool commandRunning() const { return running_; }
  const QProgressBar& progressBar() const { return *busy_; }

  // The command line's source for the host: the pane.
  std::unique_ptr<sb::cad::host::InputSource> MakeInput();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void RunMacro(const std::wstring& macro);
  void SyncMenus();
  void SyncSpaces();

  CommandPane* pane_;
  DrawingView* view_;
  QTabBar* spaces_;
  QProgressBar* busy_;
  QLabel* where_;
  std::wstring menuSignature_;
  std::wstring spacesSignature_;
  void* shownDoc_ = nullptr;
  bool closing_ = false;
  bool macroWaiting_ = false;
  bool running_ = false;
  UINT_PTR tick_ = 0;
  friend class PaneInput;
};

// Everything the host's console printed, gathered for the window (from any
// thread) until it takes it.
void InstallConsoleTee();
std::wstring TakeConsoleText();

}  // namespace sb::sbcad
