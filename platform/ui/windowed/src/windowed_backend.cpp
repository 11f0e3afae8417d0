// The windowed backend: modal dialogs as windows, and the toolkit's message
// boxes, popup menus and file dialogs.
#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include "menu_data.h"
#include "framework/dialog.h"
#include "framework/filedialog.h"
#include "framework/menu.h"
#include "framework/windowed.h"
#include "framework/windowed_qt.h"
#include "widgets.h"
#include "win/msgbox_sink.h"

namespace sb::ui {

namespace {

// Shows the framework's modal dialogs, message boxes, popup menus and file choosers as toolkit
// windows, and returns the person's answer to the caller. The calls look synchronous: each opens
// its window without blocking, then stays in Serve, which alternates toolkit events with the
// thread's messages until that window is hidden or the dialog has ended. New windows are parented
// through OwnerWidget, so a box raised from a dialog belongs to that dialog. Constructing the
// backend also installs the message box sink, and destroying it puts the earlier one back.
std::function<void(HWND, QWidget*)>& ShownHook() {
  static std::function<void(HWND, QWidget*)> hook;
  return hook;
}

QWidget* OwnerWidget() {
  if (DialogView* view = ActiveView()) return view;
  return ToolkitOwner();
}

// Toolkit events and the thread's messages, in turn, until `done`.
template <class Done>
void Serve(Done done) {
  // The second test stops messages from being served once toolkit events have already ended the
  // wait. Handlers run from here may open another window, so these loops can nest.
  while (!done()) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    if (done()) break;
    ServeMessages(std::chrono::milliseconds(5));
  }
}

// Also the filter for Show: an offered id without a row here gets no button.
const std::pair<int, QMessageBox::StandardButton> kButtons[] = {
    {IDOK, QMessageBox::Ok},       {IDCANCEL, QMessageBox::Cancel}, {IDYES, QMessageBox::Yes},
    {IDNO, QMessageBox::No},       {IDABORT, QMessageBox::Abort},   {IDRETRY, QMessageBox::Retry},
    {IDIGNORE, QMessageBox::Ignore}};

class BoxSink : public sb::win::MessageBoxSink {
 public:
  int Show(const sb::win::MessageBoxRecord& box) override {
    QMessageBox dialog(OwnerWidget());
    dialog.setWindowTitle(ToQt(box.caption));
    dialog.setText(ToQt(box.text));
    switch (box.icon) {
      case MB_ICONINFORMATION: dialog.setIcon(QMessageBox::Information); break;
      case MB_ICONQUESTION: dialog.setIcon(QMessageBox::Question); break;
      case MB_ICONEXCLAMATION: dialog.setIcon(QMessageBox::Warning); break;
      case MB_ICONHAND: dialog.setIcon(QMessageBox::Critical); break;
      default: break;
    }
    std::vector<int> offered = sb::win::ButtonsOf(box.type);
    int fallback = sb::win::DefaultButtonOf(box.type);
    std::map<QAbstractButton*, int> ids;
    for (int id : offered)
      for (auto& [value, standard] : kButtons)
        if (value == id) {
          QPushButton* button = dialog.addButton(standard);
          ids[button] = id;
          if (id == fallback) dialog.setDefaultButton(button);
          // Escape and the window's close button answer Cancel where it is offered, otherwise No:
          // Yes/No/Cancel gives IDCANCEL, Yes/No gives IDNO.
          if (id == IDCANCEL || (id == IDNO && std::find(offered.begin(), offered.end(), IDCANCEL) == offered.end()))
            dialog.setEscapeButton(button);
        }
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.open();
    Serve([&] { return !dialog.isVisible(); });
    // A box that closed with no button recorded still needs an answer: IDCANCEL if offered, else
    // the default button's id.
    auto it = ids.find(dialog.clickedButton());
    return it != ids.end()
               ? it->second
               : (std::find(offered.begin(), offered.end(), IDCANCEL) != offered.end() ? IDCANCEL : fallback);
  }
};

// Recurses into submenus with the same `chosen`, so a pick at any depth lands in the caller's
// variable, which must stay alive while an action can still trigger.
void FillMenu(QMenu& menu, MenuData* data, UINT& chosen) {
  if (!data) return;
  for (auto& item : data->items) {
    if (item.popup) {
      QMenu* sub = menu.addMenu(ToQt(item.text));
      FillMenu(*sub, item.popup->Data(), chosen);
    } else if (item.flags & MF_SEPARATOR) {
      menu.addSeparator();
    } else {
      QAction* action = menu.addAction(ToQt(item.text));
      // Only checked items are made checkable; the toggle a click causes stays in the temporary
      // action and is not written back to the menu data.
      action->setCheckable((item.flags & MF_CHECKED) != 0);
      action->setChecked((item.flags & MF_CHECKED) != 0);
      action->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
      UINT id = item.id;
      QObject::connect(action, &QAction::triggered, action, [&chosen, id] { chosen = id; });
    }
  }
}

// "Settings (*.ini)|*.ini|All files (*.*)|*.*||" as the toolkit writes it.
QString FilterOf(const std::wstring& filter) {
  // The sample above splits into six parts, the last two empty, so the loop stops at i = 4 and
  // gives "Settings (*.ini);;All files (*.*)". A label without "(" gets its patterns added:
  // "Text|*.txt;*.csv||" becomes "Text (*.txt *.csv)".
  QStringList parts = ToQt(filter).split(QLatin1Char('|'));
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].isEmpty()) break;
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    out << (parts[i].contains(QLatin1Char('(')) ? parts[i]
                                                : parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')'));
  }
  return out.join(QStringLiteral(";;"));
}

class WindowedBackend : public Backend {
 public:
  WindowedBackend() : before_(sb::win::SetMessageBoxSink(std::make_shared<BoxSink>())) {}
  ~WindowedBackend() override { sb::win::SetMessageBoxSink(before_); }

  void RunModal(CDialog& dialog) override {
    auto view = std::make_unique<DialogView>(dialog.m_hWnd, OwnerWidget());
    view->show();
    view->activateWindow();
    // Brings the view up to date before the hook receives it.
    view->Sync();
    if (auto& hook = ShownHook()) hook(dialog.m_hWnd, view.get());
    Serve([&] {
      // The handlers just served may have ended the dialog, so its view is followed only while it
      // is still running.
      if (!dialog.IsEnded()) view->Sync();
      return dialog.IsEnded();
    });
  }

  UINT ChoosePopupCommand(CMenu& menu, CWnd*) override {
    QMenu popup(OwnerWidget());
    // Stays 0 when the menu is dismissed without a choice.
    UINT chosen = 0;
    FillMenu(popup, menu.Data(), chosen);
    PopupRecord where = LastPopup();
    DialogView* view = ActiveView();
    QPoint at = view ? view->FromFramework(POINT{where.x, where.y}) : QCursor::pos();
    popup.popup(at);
    Serve([&] { return !popup.isVisible(); });
    return chosen;
  }

  std::optional<std::wstring> ChooseFile(CFileDialog& dialog) override {
    QFileDialog chooser(OwnerWidget());
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    // The framework asks about an existing file itself.
    chooser.setOption(QFileDialog::DontConfirmOverwrite);
    chooser.setAcceptMode(dialog.IsOpen() ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    chooser.setFileMode(dialog.IsOpen() ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    chooser.setNameFilter(FilterOf(dialog.Filter()));
    if (!dialog.DefaultExtension().empty()) chooser.setDefaultSuffix(ToQt(dialog.DefaultExtension()));
    if (!dialog.InitialName().empty()) chooser.selectFile(ToQt(dialog.InitialName()));
    chooser.setWindowModality(Qt::ApplicationModal);
    chooser.open();
    Serve([&] { return !chooser.isVisible(); });
    // Cancelling yields no value, which keeps it distinct from a chosen path.
    if (chooser.result() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return std::nullopt;
    return FromQt(chooser.selectedFiles().front());
  }

 private:
  std::shared_ptr<sb::win::MessageBoxSink> before_;
};

}  // namespace

std::shared_ptr<Backend> MakeWindowedBackend() { return std::make_shared<WindowedBackend>(); }

QWidget* WidgetOf(HWND hwnd) {
  auto it = Shown().find(hwnd);
  // Looking up with find adds no entry for an unknown window; a widget already destroyed reads as
  // null through its QPointer.
  return it == Shown().end() ? nullptr : it->second.data();
}

void SetDialogShownHook(std::function<void(HWND, QWidget*)> hook) { ShownHook() = std::move(hook); }

QImage Picture(QWidget* window) {
  // Syncing and then running pending events lets state changes reach the widgets before the grab.
  // `window` must not be null.
  if (auto* view = dynamic_cast<DialogView*>(window)) view->Sync();
  QApplication::processEvents();
  return window->grab().toImage();
}

}  // namespace sb::ui
