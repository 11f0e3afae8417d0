// `sbsheet serve --window` inside the test program, on the offscreen
// platform: the server on a thread of its own, its window on the test's.
// The module's export (sbcad in its own process) fills it, the window shows
// the rows, and closing the window asks about the unsaved workbook with the
// toolkit's box (compared with its committed picture) before the server
// ends.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>

#include "testsupport/pictures.h"
#include "grid_window.h"
#include "serve_window.h"
#include "serving.h"
#include "testsupport/host_script.h"
#include "testsupport/person.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_home.h"
#include "framework/windowed.h"

namespace fs = std::filesystem;

namespace {

sb::sbsheet::GridWindow* ShownGrid() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* grid = dynamic_cast<sb::sbsheet::GridWindow*>(w); grid && grid->isVisible()) return grid;
  return nullptr;
}

using sb::test::Step;

TEST(ServeWindow, TheServerFillsItsWindowAndEndsWithIt) {
  sb::test::TempHome home;
  sb::test::TempDir dir;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ASSERT_TRUE(sb::ui::StartToolkit());
  const char* source = std::getenv("SB_SOURCE_DIR");
  const fs::path drawing = dir.path() / "plan.dxf";
  fs::copy_file(fs::path(source ? source : ".") / "samples/site-plan.dxf", drawing);

  std::future<sb::test::ProgramResult> exported;
  sb::test::ProgramResult result;
  std::deque<Step> steps = {
      {"see the window", [] { return ShownGrid() != nullptr; },
       [&] {
         exported = std::async(std::launch::async, [&] {
           return sb::test::RunHostScript(dir.path(), "sbond\nExport2\n\n", {drawing.string()});
         });
       }},
      {"see the exported rows",
       [&] {
         return exported.wait_for(std::chrono::seconds(0)) == std::future_status::ready &&
                ShownGrid()->grid().CellText(1, 1) == QStringLiteral("Block name");
       },
       [&] {
         result = exported.get();
         // Closing asks in a loop of its own, which this step must not hold up.
         QTimer::singleShot(0, [] { ShownGrid()->close(); });
       }},
      {"answer the question about the unsaved workbook",
       [] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; },
       [] {
         auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
         EXPECT_EQ(box->text(), QStringLiteral("Unsaved changes in \"Book1\". Quit and discard them?"));
         sb::test::ExpectPicture(box->grab().toImage(), "sbsheet-quit-box");
         box->button(QMessageBox::Yes)->click();
       }},
  };
  sb::test::Person person(std::move(steps), [](sb::test::Person& self, const Step& missed) {
    ADD_FAILURE() << "waited in vain to " << missed.what;
    self.Replace({});
    QApplication::quit();
  });
  EXPECT_EQ(sb::sbsheet::ServeWithWindow(sb::sbsheet::ServeOptions(false)), 0);
  EXPECT_TRUE(person.done()) << "the next step not taken: " << person.next();
  EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
  // The server went with its window.
  EXPECT_NE(sb::test::RunProgram(sb::test::BuildBin() / "sbsheet", {"books"}).exit_code, 0);
}

}  // namespace
