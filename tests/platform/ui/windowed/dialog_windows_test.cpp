// The module's dialogs as windows: rendered with the offscreen platform and
// compared with their committed pictures, and worked with the mouse as a
// person does. The module's objects run in the test's own process, with the
// resource module beside the test program.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>
#include <QPushButton>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTabBar>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/module_attach.h"
#include "testsupport/pictures.h"
#include "settings/settings_registry.h"
#include "testsupport/drawing.h"
#include "testsupport/temp_home.h"
#include "ui/dlg_filter.h"
#include "ui/dlg_main.h"
#include "ui/dlg_sel_names.h"
#include "framework/windowed.h"
#include "framework/windowed_qt.h"
#include "win/registry_test_hooks.h"

namespace {

// A control of the dialog by id: on the shown page first (page ids repeat
// the dialog's), else the dialog's own.
CWnd* Control(HWND dialog, int id) {
  CWnd* d = CWnd::FromHandle(dialog);
  for (CWnd* page : d->GetChildren())
    if (page->GetKind() == L"dialog" && (page->GetStyle() & WS_VISIBLE))
      if (CWnd* c = page->GetDlgItem(id)) return c;
  return d->GetDlgItem(id);
}

QWidget* WidgetFor(HWND dialog, int id) {
  CWnd* c = Control(dialog, id);
  return c ? sb::ui::WidgetOf(c->m_hWnd) : nullptr;
}

void Click(QWidget* widget, Qt::MouseButton button = Qt::LeftButton, QPoint at = {}) {
  ASSERT_NE(widget, nullptr);
  QTest::mouseMove(widget, at.isNull() ? widget->rect().center() : at);
  QTest::mouseClick(widget, button, {}, at.isNull() ? widget->rect().center() : at);
}

void ClickTab(HWND dialog, int index) {
  // The dialog's own tab strip (the Export page has a 1012 of its own).
  QWidget* tabs = sb::ui::WidgetOf(CWnd::FromHandle(dialog)->GetDlgItem(1012)->m_hWnd);
  ASSERT_NE(tabs, nullptr);
  auto* bar = tabs->findChild<QTabBar*>();
  ASSERT_NE(bar, nullptr);
  Click(bar, Qt::LeftButton, bar->tabRect(index).center());
}

// Only a few folders every system has, so that the file dialog's picture
// is the same on every machine.
class CommonFolders : public QSortFilterProxyModel {
 protected:
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
    QString name = sourceModel()->index(row, 0, parent).data().toString();
    return !parent.isValid() || name == "etc" || name == "tmp" || name == "usr";
  }
};

// Once a window of kind T shows (a popup or a modal one, which runs a
// loop of its own), `person` acts on it; waits a few seconds at most.
template <class T>
void WhenShown(std::function<void(T*)> person) {
  auto* poll = new QTimer;
  auto tries = std::make_shared<int>(0);
  QObject::connect(poll, &QTimer::timeout, [poll, tries, person] {
    QWidget* shown = QApplication::activePopupWidget() ? QApplication::activePopupWidget() : QApplication::activeModalWidget();
    if (T* window = qobject_cast<T*>(shown)) {
      poll->stop();
      poll->deleteLater();
      QApplication::processEvents();
      person(window);
    } else if (++*tries > 250) {
      poll->stop();
      poll->deleteLater();
      ADD_FAILURE() << "no " << T::staticMetaObject.className() << " showed";
    }
  });
  poll->start(20);
}

QAction* ActionNamed(QMenu* menu, const QString& text) {
  for (QAction* a : menu->actions())
    if (a->text() == text) return a;
  ADD_FAILURE() << "the menu has no " << text.toStdString();
  return nullptr;
}

class DialogWindows : public cadtest::Drawing {
 protected:
  void SetUp() override {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    Drawing::SetUp();
    ASSERT_TRUE(sb::ui::StartToolkit());
    sb::win::test::ForgetRegistryState();
    ASSERT_TRUE(AttachModule(nullptr));
    AddLayer(L"Walls");
    AddLayer(L"Doors");
    before_ = sb::ui::SetBackend(sb::ui::MakeWindowedBackend());
  }
  void TearDown() override {
    sb::ui::SetDialogShownHook(nullptr);
    sb::ui::SetBackend(before_);
    DetachModule();
    sb::win::test::ForgetRegistryState();
    Drawing::TearDown();
  }

  // Runs the dialog; `person` acts on its window once it shows.
  INT_PTR Run(CDialog& dialog, std::function<void(HWND, QWidget*)> person) {
    bool acted = false;
    sb::ui::SetDialogShownHook([&](HWND hwnd, QWidget* window) {
      if (acted) return;  // a dialog the person's actions open in turn
      acted = true;
      person(hwnd, window);
      // A person who gave up half way (a failed assertion) cancels.
      if (::testing::Test::HasFatalFailure() && !dialog.IsEnded()) dialog.EndDialog(IDCANCEL);
    });
    INT_PTR result = dialog.DoModal();
    EXPECT_TRUE(acted);
    return result;
  }

  sb::test::TempHome home_;
  sb::test::TempDir dir_;
  std::shared_ptr<sb::ui::Backend> before_;
};

TEST_F(DialogWindows, TheOptionsPagesLookAsCommitted) {
  CDlgMain dialog;
  INT_PTR result = Run(dialog, [](HWND hwnd, QWidget* window) {
    EXPECT_EQ(window->size(), QSize(525, 460));  // 300 x 230 dialog units
    sb::test::ExpectPicture(sb::ui::Picture(window), "options-export");
    ClickTab(hwnd, 1);
    sb::test::ExpectPicture(sb::ui::Picture(window), "options-import");
    ClickTab(hwnd, 2);
    sb::test::ExpectPicture(sb::ui::Picture(window), "options-about");
    QTest::keyClick(window, Qt::Key_Escape);
  });
  EXPECT_EQ(result, IDCANCEL);
}

TEST_F(DialogWindows, AMovedControlFailsTheComparison) {
  CDlgMain dialog;
  Run(dialog, [](HWND hwnd, QWidget* window) {
    QImage first = sb::ui::Picture(window);
    EXPECT_TRUE(sb::test::Compare(sb::ui::Picture(window), first).Within());
    CWnd* box = Control(hwnd, 1015);
    CRect r;
    box->GetWindowRect(&r);
    box->GetParent()->ScreenToClient(&r);
    box->MoveWindow(r.left + 2, r.top, r.Width(), r.Height());
    sb::test::PictureDifference moved = sb::test::Compare(sb::ui::Picture(window), first);
    EXPECT_FALSE(moved.Within()) << moved.differing << " of " << moved.total;
    QTest::keyClick(window, Qt::Key_Escape);
  });
}

TEST_F(DialogWindows, ACheckBoxClickedInTheOptionsIsSavedOnOk) {
  TransferSettings before;
  LoadTransferSettings(before);
  ASSERT_FALSE(before.LayoutNames);
  CDlgMain dialog;
  INT_PTR result = Run(dialog, [](HWND hwnd, QWidget*) {
    Click(WidgetFor(hwnd, 1015));  // "Layout"
    EXPECT_EQ(Control(hwnd, 1015)->SendMessage(BM_GETCHECK), BST_CHECKED);
    Click(WidgetFor(hwnd, IDOK));
  });
  EXPECT_EQ(result, IDOK);
  sb::win::test::ForgetRegistryState();
  TransferSettings saved;
  LoadTransferSettings(saved);
  EXPECT_TRUE(saved.LayoutNames);
  saved.LayoutNames = false;
  EXPECT_TRUE(saved == before);  // nothing else changed
}

TEST_F(DialogWindows, ATypedColumnOutOfRangeKeepsTheDialogOpen) {
  CDlgMain dialog;
  std::wstring box;
  INT_PTR result = Run(dialog, [&](HWND hwnd, QWidget* window) {
    ClickTab(hwnd, 1);
    auto* edit = WidgetFor(hwnd, 1006)->findChild<QLineEdit*>();  // first column read
    ASSERT_NE(edit, nullptr);
    Click(edit);
    edit->selectAll();
    QTest::keyClicks(edit, "257");
    EXPECT_EQ(Control(hwnd, 1006)->GetWindowText(), L"257");
    // The range message is the toolkit's box; Enter dismisses it.
    QTimer::singleShot(50, [&] {
      if (auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        box = shown->text().toStdWString();
        sb::test::ExpectPicture(shown->grab().toImage(), "box-range");
        QTest::keyClick(shown, Qt::Key_Return);
      }
    });
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_FALSE(dialog.IsEnded());
    QTest::keyClick(window, Qt::Key_Escape);
  });
  EXPECT_EQ(box, L"Please enter an integer between 1 and 256.");
  EXPECT_EQ(result, IDCANCEL);
}

const BlockCatalogue kCatalogue = {{L"Door", true}, {L"Window", true}, {L"Title block", true}, {L"Tree", false}};

TEST_F(DialogWindows, TheBlockNameDialogLooksAsCommittedAndTakesAClickedName) {
  CDlgSelNames dialog(kCatalogue);
  INT_PTR result = Run(dialog, [](HWND hwnd, QWidget* window) {
    sb::test::ExpectPicture(sb::ui::Picture(window), "block-names");
    QWidget* list = WidgetFor(hwnd, 1005);
    ASSERT_NE(list, nullptr);
    // The second row: below the header, one row down.
    Click(list, Qt::LeftButton, QPoint(40, 2 + 20 + 17 + 8));
    Click(WidgetFor(hwnd, IDOK));
  });
  EXPECT_EQ(result, IDOK);
  ASSERT_EQ(dialog.ChosenNames().size(), 1u);
  EXPECT_EQ(dialog.ChosenNames().front(), L"Title block");  // the list sorts its names
}

TEST_F(DialogWindows, TheFilterDialogLooksAsCommitted) {
  CDlgFilter dialog;
  INT_PTR result = Run(dialog, [](HWND hwnd, QWidget* window) {
    Click(WidgetFor(hwnd, 1030));
    sb::test::ExpectPicture(sb::ui::Picture(window), "filter");
    QTest::keyClick(window, Qt::Key_Escape);
  });
  EXPECT_EQ(result, IDCANCEL);
}

}  // namespace

namespace {

TEST_F(DialogWindows, TheNamesMenuLooksAsCommittedAndSelectsNone) {
  CDlgSelNames dialog(kCatalogue);
  INT_PTR result = Run(dialog, [](HWND hwnd, QWidget*) {
    WhenShown<QMenu>([](QMenu* menu) {
      sb::test::ExpectPicture(menu->grab().toImage(), "block-names-menu");
      if (QAction* none = ActionNamed(menu, QStringLiteral("Select &none"))) none->trigger();
      menu->hide();
    });
    Click(WidgetFor(hwnd, 1005), Qt::RightButton, QPoint(40, 2 + 20 + 8));
    // The menu's command reaches the dialog as a message, before OK does.
    sb::ui::ServeMessages(std::chrono::milliseconds(20));
    Click(WidgetFor(hwnd, IDOK));
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_TRUE(dialog.ChosenNames().empty());
}

TEST_F(DialogWindows, SettingsAreWrittenThroughTheMenuAndTheToolkitsFileDialog) {
  const std::filesystem::path file = dir_.path() / "sheetbond.ini";
  CDlgMain dialog;
  INT_PTR result = Run(dialog, [&](HWND hwnd, QWidget* window) {
    WhenShown<QMenu>([&](QMenu* menu) {
      sb::test::ExpectPicture(menu->grab().toImage(), "options-settings-menu");
      WhenShown<QFileDialog>([&](QFileDialog* chooser) {
        auto* files = chooser->findChild<QFileSystemModel*>();
        if (!files) {
          ADD_FAILURE() << "the file dialog shows no file system";
          chooser->close();
          return;
        }
        // A picture with a folder missing was seen once on a busy machine:
        // the rows must neither be read again when other programs change
        // /etc or /tmp, nor be given too little time to arrive.
        files->setOption(QFileSystemModel::DontWatchForChanges, true);
        auto* folders = new CommonFolders;
        chooser->setProxyModel(folders);
        chooser->setDirectory(QStringLiteral("/"));
        chooser->setSidebarUrls({QUrl::fromLocalFile(QStringLiteral("/"))});
        chooser->setViewMode(QFileDialog::List);
        // The toolkit keeps the dialog's last size among the user's settings.
        chooser->resize(620, 400);
        // The folder is read on a thread of the toolkit's: the picture once
        // all three show.
        auto shown = [&] {
          QModelIndex root = folders->mapFromSource(files->index(QStringLiteral("/")));
          if (folders->canFetchMore(root)) folders->fetchMore(root);
          return folders->rowCount(root);
        };
        for (int i = 0; i < 1000 && shown() < 3; ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
        QApplication::processEvents();
        sb::test::ExpectPicture(chooser->grab().toImage(), "options-write-file");
        // Saved under the name proposed, in the folder the person goes to.
        chooser->setDirectory(QString::fromStdString(dir_.path().string()));
        auto* buttons = chooser->findChild<QDialogButtonBox*>();
        if (QPushButton* save = buttons ? buttons->button(QDialogButtonBox::Save) : nullptr)
          save->click();
        else
          chooser->close();
      });
      if (QAction* write = ActionNamed(menu, QStringLiteral("&Write settings to file..."))) write->trigger();
      menu->hide();
    });
    Click(WidgetFor(hwnd, 3));  // "Settings"
    QTest::keyClick(window, Qt::Key_Escape);
  });
  EXPECT_EQ(result, IDCANCEL);
  std::ifstream in(file);
  std::stringstream written;
  written << in.rdbuf();
  EXPECT_NE(written.str().find("[Export]"), std::string::npos) << file << ": " << written.str();
}

}  // namespace
