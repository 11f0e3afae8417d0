#pragma once
// The host's main window: the menu bar (the host's menus and the pull-downs
// of the loaded menu groups, where the groups put them), the shown
// toolbars, one tab per space of the current drawing over the drawing
// view, the command line pane, and a busy bar while a command runs.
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
  // The busy bar, shown while a command runs.
  void ShowBusy(bool busy);

  // The command line's source for the host: the pane.
  std::unique_ptr<sb::cad::host::InputSource> MakeInput();

 protected:
  void closeEvent(QCloseEvent* event) override;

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
  UINT_PTR tick_ = 0;
  friend class PaneInput;
};

// Everything the host's console printed, gathered for the window (from any
// thread) until it takes it.
void InstallConsoleTee();
std::wstring TakeConsoleText();

}  // namespace sb::sbcad
