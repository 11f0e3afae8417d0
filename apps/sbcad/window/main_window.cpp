/*
 * Joins the host's blocking command loop to a Qt window. While the host waits for a line,
 * PaneInput::Read loops: it calls Sync, looks for an answer, a cancel, a macro or pending work,
 * and serves events in between. While a command runs that loop is not active, so a thread timer
 * calls TickDuringCommand, which serves the window with its input switched off. Sync pulls the
 * state of the host into the widgets by comparing signatures. Console text reaches the pane
 * through a locked buffer, which must be installed before anything printed can appear there.
 */
#include "main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLocale>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <climits>
#include <mutex>

#include "cad/dblayout.h"
#include "cad/dbmain.h"
#include "cad/host/documents.h"
#include "cad/host/host.h"
#include "cad/host/input_source.h"
#include "cad/host/cui.h"
#include "cad/host/menus.h"
#include "cad/host/message_pump.h"
#include "cad/hostservices.h"
#include "win/timer.h"
#include "command_pane.h"
#include "drawing_view.h"
#include "framework/backend.h"
#include "framework/windowed_qt.h"

namespace sb::sbcad {

namespace {

// Holds what the console printed until the next Sync; the lock covers both the appending callback
// and the taking side.
struct Tee {
  std::mutex lock;
  std::wstring text;
};
Tee& TheTee() {
  static Tee tee;
  return tee;
}

QString Label(const std::wstring& label) { return QString::fromStdWString(label); }

// The timer callback carries no pointer of its own, so it finds the window here; null before the
// window is built and after it is gone.
MainWindow* g_window = nullptr;

// While a long command runs (an export of many references) the host's loop
// is inside it; the thread's timers still tick whenever it waits on a call
// or serves its messages. The window's events are served then, with the
// command input off (see the header).
void TickDuringCommand(HWND, UINT, UINT_PTR, DWORD) {
  // Serving events can let the timer fire again inside this call; the flag turns such a nested
  // tick away.
  static bool ticking = false;
  sb::cad::host::Host& host = sb::cad::host::Host::Get();
  // A dialog's own loop serves the toolkit already.
  if (ticking || !g_window || host.command_depth() == 0 || host.prompting() || sb::ui::ActiveModalDialog()) return;
  ticking = true;
  // Only switched on here. It goes off in Sync, when the host next reads a line or asks a
  // question.
  g_window->ShowCommandRunning(true);
  g_window->ShowProgress();
  QApplication::processEvents(QEventLoop::AllEvents, 10);
  ticking = false;
}

}  // namespace

void InstallConsoleTee() {
  // The callback captures nothing and writes only to the static buffer, so it does not depend on a
  // window being alive.
  sb::cad::host::Host::Get().console().SetTee([](std::wstring_view text) {
    std::lock_guard guard(TheTee().lock);
    TheTee().text.append(text);
  });
}

// Takes and empties the text under one lock, so nothing printed in between is lost or shown twice.
std::wstring TakeConsoleText() {
  std::lock_guard guard(TheTee().lock);
  return std::exchange(TheTee().text, {});
}

// The pane as the host's input: while the host waits for a line, the
// window and the host's messages are served in turn.
class PaneInput : public sb::cad::host::InputSource {
 public:
  explicit PaneInput(MainWindow& window) : window_(window) {}
  // Returns one input, in a fixed order: a typed answer, a cancel, a macro, then the host's own
  // work. Sync runs first in each round, so output printed before the prompt is visible and the
  // input line is enabled before anything is read.
  sb::cad::host::Input Read(const std::wstring& prompt, bool wake_on_work) override {
    window_.pane().SetPrompt(prompt);
    for (;;) {
      window_.Sync();
      if (auto answer = window_.pane().TakeAnswer()) return {sb::cad::host::Input::Kind::Text, *answer};
      if (window_.pane().TakeCancel()) return {sb::cad::host::Input::Kind::Cancel, {}};
      // The macro itself is already queued in the host; this read only has to end. A caller that
      // takes wakes gets one, while any other prompt is cancelled to make way for the macro.
      if (std::exchange(window_.macroWaiting_, false))
        return {wake_on_work ? sb::cad::host::Input::Kind::Wake : sb::cad::host::Input::Kind::Cancel, {}};
      if (wake_on_work && sb::cad::host::WorkPending()) return {sb::cad::host::Input::Kind::Wake, {}};
      QApplication::processEvents(QEventLoop::AllEvents, 10);
      // Waits up to 8 ms when there is nothing to do, so the loop does not spin at full load.
      sb::cad::host::WaitForInputOrMessages(-1, std::chrono::milliseconds(8));
    }
  }
  bool IsScript() const override { return false; }
  std::wstring Position() const override { return L"the command line"; }

 private:
  MainWindow& window_;
};

MainWindow::MainWindow() {
  setWindowTitle(QStringLiteral("sbcad"));
  auto* centre = new QWidget(this);
  auto* layout = new QVBoxLayout(centre);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  view_ = new DrawingView(centre);
  spaces_ = new QTabBar(centre);
  spaces_->setShape(QTabBar::RoundedSouth);
  spaces_->setExpanding(false);
  layout->addWidget(view_, 1);
  layout->addWidget(spaces_);
  setCentralWidget(centre);
  auto* dock = new QDockWidget(QStringLiteral("Command line"), this);
  dock->setObjectName(QStringLiteral("commandline"));
  // Movable only: without the closable feature the command line cannot be shut by accident, and it
  // cannot float off either.
  dock->setFeatures(QDockWidget::DockWidgetMovable);
  pane_ = new CommandPane(dock);
  dock->setWidget(pane_);
  addDockWidget(Qt::BottomDockWidgetArea, dock);
  resizeDocks({dock}, {170}, Qt::Vertical);
  where_ = new QLabel(this);
  busy_ = new QProgressBar(this);
  busy_->setRange(0, 0);
  busy_->setMinimumWidth(240);
  busy_->hide();
  statusBar()->addWidget(where_, 1);
  statusBar()->addPermanentWidget(busy_);
  // A click on a tab loads nothing here. The next Sync reads the tab's index and shows that space;
  // the emptied signature also makes it rebuild the tabs, keeping the index.
  connect(spaces_, &QTabBar::currentChanged, this, [this](int) { spacesSignature_.clear(); });
  resize(1100, 760);
  sb::ui::SetToolkitOwner(this);
  // Set before the timer starts, as the tick does nothing without it.
  g_window = this;
  // 25 times a second: a pan or a zoom during a command follows the mouse.
  tick_ = SetTimer(nullptr, 0, 40, &TickDuringCommand);
}

MainWindow::~MainWindow() {
  // The timer goes first, then the pointer it uses.
  if (tick_) KillTimer(nullptr, tick_);
  g_window = nullptr;
  sb::ui::SetToolkitOwner(nullptr);
}

// Called on every tick and every Sync, so an unchanged state returns at once. Menus, toolbars,
// tabs and the pane are switched off so that no second command starts inside the running one; the
// view stays on for pan and zoom.
void MainWindow::ShowCommandRunning(bool running) {
  if (running_ == running) return;
  running_ = running;
  busy_->setVisible(running);
  busy_->setRange(0, 0);
  where_->setText(running ? QStringLiteral("Working... (Esc asks the command to stop)") : QString());
  menuBar()->setEnabled(!running);
  for (QToolBar* bar : findChildren<QToolBar*>()) bar->setEnabled(!running);
  spaces_->setEnabled(!running);
  pane_->SetInputEnabled(!running);
  view_->SetCommandRunning(running);
  // The filter sits on the whole application because the input line is off by now and Escape may
  // go to any widget.
  if (running)
    qApp->installEventFilter(this);
  else
    qApp->removeEventFilter(this);
}

// Shows the host's count when the total is known, or else a bar that merely moves.
void MainWindow::ShowProgress() {
  sb::cad::host::Progress p = sb::cad::host::Host::Get().progress().Now();
  if (p.total <= 0) {
    busy_->setRange(0, 0);  // no amount known: it only runs
    return;
  }
  // The bar's range is an int; counts of a drawing stay far below it.
  busy_->setRange(0, static_cast<int>(std::min<std::int64_t>(p.total, INT_MAX)));
  // The bar stops at its end even if more is done than was announced: 120 of 100 fills it, while
  // the text still reads the true numbers.
  busy_->setValue(static_cast<int>(std::min(p.done, p.total)));
  busy_->setFormat(QLocale().toString(static_cast<qlonglong>(p.done)) + QStringLiteral(" of ") +
                   QLocale().toString(static_cast<qlonglong>(p.total)));
  busy_->setTextVisible(true);
  if (sb::cad::host::Host::Get().break_requested())
    where_->setText(QStringLiteral("Stop asked: the command stops at its next question"));
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // Installed on the application while a command runs.
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    // Only asks for a stop; the command goes on until it notices. The key is swallowed so no
    // widget acts on it too.
    sb::cad::host::Host::Get().RequestBreak();
    ShowProgress();
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

// The input keeps a reference to this window, so the window must outlive it.
std::unique_ptr<sb::cad::host::InputSource> MainWindow::MakeInput() { return std::make_unique<PaneInput>(*this); }

// Runs from a menu or toolbar action, usually inside Read's event serving. The flag makes the next
// round of that loop return, so the host can get to the queue.
void MainWindow::RunMacro(const std::wstring& macro) {
  sb::cad::host::Host::Get().QueueMacro(macro);
  macroWaiting_ = true;
}

// Rebuilds menus and toolbars only when their signature differs, as Sync comes round many times a
// second and a rebuild would close an open menu. A menu "View" with no group and alias "V" adds
// "View||V;", and a visible toolbar "DRAW" adds "DRAW+".
void MainWindow::SyncMenus() {
  sb::cad::host::MenuManager& menus = sb::cad::host::Host::Get().menus();
  std::wstring signature;
  for (const auto& entry : menus.bar()) signature += entry.label + L"|" + entry.group + L"|" + entry.alias + L";";
  for (const auto& group : menus.groups())
    for (const auto& bar : group.toolbars) signature += bar.alias + (bar.visible ? L"+" : L"-");
  if (signature == menuSignature_) return;
  menuSignature_ = signature;
  menuBar()->clear();
  // A std::function so that it can call itself for submenus; it lives only for this call.
  std::function<void(QMenu*, const std::vector<sb::cad::host::MenuItem>&)> fill =
      [&](QMenu* menu, const std::vector<sb::cad::host::MenuItem>& items) {
        for (const auto& item : items) {
          if (item.separator) {
            menu->addSeparator();
          } else if (!item.children.empty()) {
            fill(menu->addMenu(Label(item.label)), item.children);
          } else {
            QAction* action = menu->addAction(Label(item.label));
            action->setStatusTip(Label(item.help));
            // Copied for the action, which stays alive long after this loop's item reference is
            // gone.
            std::wstring macro = item.macro;
            connect(action, &QAction::triggered, this, [this, macro] { RunMacro(macro); });
          }
        }
      };
  QMenu* view = nullptr;
  for (const auto& entry : menus.bar()) {
    QMenu* menu = menuBar()->addMenu(Label(entry.label));
    fill(menu, menus.ItemsOf(entry));
    if (entry.group.empty() && sb::cad::host::PlainLabel(entry.label) == L"View") view = menu;
  }
  // The view's own zoom, beside the host's view commands.
  if (!view) view = menuBar()->addMenu(QStringLiteral("&View"));
  view->addSeparator();
  connect(view->addAction(QStringLiteral("Zoom &extents")), &QAction::triggered, this,
          [this] { view_->ZoomExtents(); });
  connect(view->addAction(QStringLiteral("Zoom &window")), &QAction::triggered, this,
          [this] { view_->ArmZoomWindow(); });
  // The old bars go before new ones are added, or each rebuild would double them. findChildren
  // returns its own list, so deleting while walking it does no harm.
  for (QToolBar* bar : findChildren<QToolBar*>()) delete bar;
  for (const auto& group : menus.groups())
    for (const auto& bar : group.toolbars) {
      if (!bar.visible) continue;
      QToolBar* tools = addToolBar(Label(bar.label));
      tools->setObjectName(Label(group.name + L"." + bar.alias));
      for (const auto& button : bar.buttons) {
        if (button.separator) {
          tools->addSeparator();
          continue;
        }
        QAction* action = tools->addAction(Label(button.label));
        action->setToolTip(Label(button.help.empty() ? button.label : button.help));
        std::wstring macro = button.macro;
        connect(action, &QAction::triggered, this, [this, macro] { RunMacro(macro); });
      }
    }
}

// Matches the tabs to the drawing's layouts, then hands the chosen space to the view. Tab 0 stands
// for model space; the other tabs are looked up by the name at the same index, so tabs and names
// must keep one order.
void MainWindow::SyncSpaces() {
  sb::cad::host::Document* doc = sb::cad::host::Host::Get().documents().current();
  AcDbDatabase* db = doc ? doc->database() : nullptr;
  std::vector<std::wstring> names;
  if (db) names = acdbHostApplicationServices()->layoutManager()->layoutNames(db);
  std::wstring signature;
  for (const auto& n : names) signature += n + L"|";
  if (doc != shownDoc_ || signature != spacesSignature_) {
    bool newDoc = doc != shownDoc_;
    shownDoc_ = doc;
    spacesSignature_ = signature;
    // Removing and adding tabs emits currentChanged, whose handler would clear the signature just
    // stored and force a rebuild on every Sync.
    QSignalBlocker block(spaces_);
    // Read before the tabs are removed. A new drawing starts at model space, while the same
    // drawing keeps its tab.
    int current = newDoc ? 0 : spaces_->currentIndex();
    while (spaces_->count() > 0) spaces_->removeTab(0);
    for (const auto& n : names) spaces_->addTab(QString::fromStdWString(n));
    // If the last of four tabs was current and one layout is gone, index 3 becomes 2.
    spaces_->setCurrentIndex(std::clamp(current, 0, std::max(0, spaces_->count() - 1)));
    setWindowTitle(doc ? QString::fromStdWString(doc->docTitle()) + QStringLiteral(" - sbcad")
                       : QStringLiteral("sbcad"));
  }
  AcDbObjectId space;
  if (db) {
    int index = spaces_->currentIndex();
    if (index <= 0) {
      space = db->modelSpaceId();
    } else {
      auto* layouts = acdbHostApplicationServices()->layoutManager();
      AcDbObjectId layoutId = layouts->findLayoutNamed(names[static_cast<size_t>(index)].c_str(), db);
      AcDbLayout* layout = nullptr;
      // Opened for reading just to fetch the block record, and closed at once so that a command
      // can open it for writing. If the layout cannot be found or opened, the database's paper
      // space is shown.
      if (!layoutId.isNull() && acdbOpenObject(layout, layoutId, AcDb::kForRead) == Acad::eOk) {
        space = layout->getBlockTableRecordId();
        (void)layout->close();
      } else {
        space = db->paperSpaceId();
      }
    }
  }
  view_->Show(doc, space);
}

// The order matters: SyncSpaces settles which scene is shown before Follow refreshes it, and the
// running state comes last, since menus and toolbars may just have been rebuilt.
void MainWindow::Sync() {
  std::wstring printed = TakeConsoleText();
  if (!printed.empty()) pane_->Append(printed);
  SyncMenus();
  SyncSpaces();
  view_->Follow();
  ShowCommandRunning(sb::cad::host::Host::Get().command_depth() > 0 && !sb::cad::host::Host::Get().prompting());
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Closing is QUIT, which asks about unsaved drawings on the command line.
  event->ignore();
  // The answer waits in the pane's queue until the next Read takes it, so the window stays open
  // until the host itself ends. While the host is busy the click is dropped.
  if (sb::cad::host::Host::Get().Idle()) pane_->Answer(L"_QUIT");
}

}  // namespace sb::sbcad
