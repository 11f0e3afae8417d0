// The host's whole session in its window, on the offscreen platform, as a
// person works it: the module loaded from the startup list, a reference
// clicked in the view, the main command typed into the command line pane,
// the block-name dialog answered with its OK button; the workbook the
// spreadsheet server then holds is saved and read back. Then the live link:
// a cell set as a person sets it, and the view shows the changed attribute.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QWheelEvent>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <sstream>

#include "base/text.h"
#include "cad/dbents.h"
#include "cad/dbtext.h"
#include "cad/host/documents.h"
#include "cad/host/host.h"
#include "cad/host/selection.h"
#include "com/apartment.h"
#include "command_pane.h"
#include "drawing_view.h"
#include "main_window.h"
#include "pick_target.h"
#include "testsupport/server_process.h"
#include "testsupport/drawing.h"
#include "testsupport/person.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_home.h"
#include "framework/wnd.h"
#include "framework/host_backend.h"
#include "framework/windowed.h"
#include "framework/windowed_qt.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

fs::path Source() {
  const char* s = std::getenv("SB_SOURCE_DIR");
  return s ? fs::path(s) : fs::path(".");
}

// Every cell of a saved workbook: sheet, row, column, value, comment.
struct Cell {
  std::string sheet;
  int row = 0, column = 0;
  std::string value, comment;
};
std::vector<Cell> ReadCells(const fs::path& book) {
  auto r = sb::test::RunProgram(sb::test::SystemPython(),
                              {"-c",
                               "import sys, openpyxl\n"
                               "for s in openpyxl.load_workbook(sys.argv[1]).worksheets:\n"
                               "  for row in s.iter_rows():\n"
                               "    for c in row:\n"
                               "      if c.value is not None:\n"
                               "        print(s.title, c.row, c.column, c.value, c.comment.text if c.comment else '-',"
                               " sep='\\t')\n",
                               book.string()});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::vector<Cell> cells;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    Cell c;
    std::string row, column;
    std::getline(fields, c.sheet, '\t');
    std::getline(fields, row, '\t');
    std::getline(fields, column, '\t');
    std::getline(fields, c.value, '\t');
    std::getline(fields, c.comment, '\t');
    c.row = std::stoi(row), c.column = std::stoi(column);
    cells.push_back(c);
  }
  return cells;
}

using sb::test::Step;

class WindowSession : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ASSERT_TRUE(sb::ui::StartToolkit());
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    server_.emplace();
    ASSERT_TRUE(server_->started());
    ASSERT_EQ(sb::test::RunSbsheet({"register"}).exit_code, 0);
    fs::copy_file(Source() / "samples/site-plan.dxf", drawing_);
  }
  void TearDown() override {
    server_.reset();
    CoUninitialize();
  }

  bool AtCommand() const {
    return window_->pane().Prompt() == QStringLiteral("Command: ") && sb::cad::host::Host::Get().Idle();
  }
  void Type(const QString& line) {
    auto* input = window_->pane().findChild<QLineEdit*>();
    ASSERT_NE(input, nullptr);
    QTest::keyClicks(input, line);
    QTest::keyClick(input, Qt::Key_Return);
  }

  // The session, with the steps taken in turn as they become ready; a
  // step not ready in time fails the test and ends the session.
  void Run(std::deque<Step> steps, const std::vector<std::string>& drawings) {
    sb::ui::SetHostWindowedBackend([] { return sb::ui::MakeWindowedBackend(); });
    window_ = std::make_unique<sb::sbcad::MainWindow>();
    window_->resize(900, 640);
    sb::sbcad::InstallConsoleTee();
    window_->show();
    bool gaveUp = false;
    sb::test::Person person(std::move(steps), [&](sb::test::Person& self, const Step& missed) {
      std::string shown = window_->pane().Output().toStdString();
      if (std::exchange(gaveUp, true)) {
        std::fprintf(stderr, "the session does not end; the command line shows:\n%s\n", shown.c_str());
        std::_Exit(1);
      }
      ADD_FAILURE() << "waited in vain to " << missed.what << "; the command line shows:\n" << shown;
      // Escape until the command line is back, then QUIT.
      self.Replace({{"end the session",
                     [&] {
                       QWidget* modal = QApplication::activeModalWidget();
                       QTest::keyClick(modal ? modal : window_->pane().findChild<QLineEdit*>(), Qt::Key_Escape);
                       return AtCommand();
                     },
                     [&] { Type("_QUIT"); }},
                    {"discard the changes", [&] { return window_->pane().Prompt().startsWith("Save changes"); },
                     [&] { Type("No"); }}});
    });
    sb::cad::host::HostOptions options;
    options.drawings = drawings;
    options.input = [this] { return window_->MakeInput(); };
    EXPECT_EQ(sb::cad::host::Host::Get().Run(options), 0);
    EXPECT_TRUE(person.done()) << "steps not taken, the next: " << person.next();
    output_ = window_->pane().Output().toStdString();
    window_.reset();
    sb::ui::SetDialogShownHook(nullptr);
  }

  sb::test::TempHome home_;
  sb::test::TempDir dir_;
  fs::path drawing_ = dir_.path() / "site plan é.dxf";
  std::optional<sb::test::ServerProcess> server_;
  std::unique_ptr<sb::sbcad::MainWindow> window_;
  std::string output_;  // the command line's, at the session's end
};

bool ShowsText(const sb::sbcad::DrawingView& view, AcDbObjectId id, const std::wstring& text) {
  for (const sb::cad::view::Item& item : view.scene()->items())
    if (item.id == id)
      for (const sb::cad::view::Shape& s : item.own)
        if (!s.lines.empty() && s.lines[0] == text) return true;
  return false;
}

TEST_F(WindowSession, AClickedReferenceIsExportedAloneAndALiveEditShowsInTheView) {
  sb::test::Target target;
  std::string handle;
  std::future<sb::test::ProgramResult> program;
  auto finished = [&] {
    return program.valid() && program.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  };
  std::vector<Cell> cells;
  int dialogs = 0;
  sb::ui::SetDialogShownHook([&](HWND dialog, QWidget*) {
    // The block-name dialog, every name with attributes chosen as it opens.
    ++dialogs;
    CWnd* ok = CWnd::FromHandle(dialog)->GetDlgItem(IDOK);
    ASSERT_NE(ok, nullptr);
    QWidget* button = sb::ui::WidgetOf(ok->m_hWnd);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
  });
  const fs::path book = dir_.path() / "exported.xlsx";
  std::deque<Step> steps = {
      {"click a reference", [&] { return AtCommand() && window_->view().scene(); },
       [&] {
         target = sb::test::PickableReference(*window_->view().scene(), sb::test::PickTolerance(window_->view()));
         ASSERT_FALSE(target.id.isNull());
         handle = target.id.handle().asciiText();
         QTest::mouseClick(&window_->view(), Qt::LeftButton, {}, window_->view().ToScreen(target.onLine).toPoint());
         sb::cad::host::Document* doc = sb::cad::host::Host::Get().documents().current();
         ASSERT_EQ(doc->selection().pickfirst.size(), 1u);
         Type("sbond");
       }},
      {"choose Selection+export", [&] { return window_->pane().Prompt().contains("Selection+export"); },
       [&] { Type("Selection+export"); }},
      {"save the exported workbook", [&] { return AtCommand() && window_->pane().Output().contains("Exported"); },
       [&] { program = std::async(std::launch::async, [&] {
               return sb::test::RunProgram(sb::test::Sbsheet(), {"save", "Book1", book.string()});
             }); }},
      {"connect the live link", finished,
       [&] {
         auto saved = program.get();
         ASSERT_EQ(saved.exit_code, 0) << saved.err;
         cells = ReadCells(book);
         Type("sbond");
         Type("Connect");
       }},
      {"edit the reference's first attribute", [&] { return AtCommand(); },
       [&] {
         // Row 2 of the block's sheet holds the reference, its first
         // attribute in column B.
         const Cell* name = nullptr;
         for (const Cell& c : cells)
           if (c.row == 2 && c.column == 1) name = &c;
         ASSERT_NE(name, nullptr);
         program = std::async(std::launch::async, [sheet = name->sheet] {
           return sb::test::RunProgram(sb::test::Sbsheet(), {"set", "Book1", sheet, "B2", "CHANGED-7"});
         });
       }},
      {"see the edit in the view",
       [&] { return finished() && ShowsText(window_->view(), target.id, L"CHANGED-7"); },
       [&] {
         EXPECT_EQ(program.get().exit_code, 0);
         Type("QUIT");
       }},
      {"discard the change", [&] { return window_->pane().Prompt().startsWith("Save changes"); },
       [&] { Type("No"); }},
  };
  Run(std::move(steps), {drawing_.string()});
  EXPECT_EQ(dialogs, 1);
  // Exactly one reference row, the clicked one's (its handle is the note
  // on its block-name cell), and one header row.
  std::vector<const Cell*> rows;
  for (const Cell& c : cells)
    if (c.column == 1 && c.row > 1) rows.push_back(&c);
  ASSERT_EQ(rows.size(), 1u) << output_;
  EXPECT_EQ(rows[0]->comment, handle);
}

}  // namespace

namespace {

// The progress bar as the person saw it at one moment of a command.
struct Seen {
  int value = 0, maximum = 0;
  bool inputOn = false;
};

double PixelsPerUnit(const sb::sbcad::DrawingView& view) {
  return view.ToScreen({1, 0}).x() - view.ToScreen({0, 0}).x();
}

// Counts the paints of a widget while a flag holds.
class PaintCounter : public QObject {
 public:
  PaintCounter(QWidget* widget, const bool& when) : when_(when) { widget->installEventFilter(this); }
  int paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    paints += e->type() == QEvent::Paint && when_;
    return false;
  }

 private:
  const bool& when_;
};

TEST_F(WindowSession, ALongExportShowsItsProgressAndTheViewStillZooms) {
  constexpr int kReferences = 100000;
  std::vector<Seen> seen;
  double before = 0, during = 0;
  bool running = false, asked = false;
  std::unique_ptr<PaintCounter> paints;
  QTimer watcher;
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    running = window_ && window_->commandRunning();
    if (!running) return;
    const QProgressBar& bar = window_->progressBar();
    seen.push_back({bar.value(), bar.maximum(), window_->pane().findChild<QLineEdit*>()->isEnabled()});
    sb::sbcad::DrawingView& view = window_->view();
    if (!asked && bar.value() > 0) {
      // Mid-export: a wheel step zooms, and Escape asks the command to stop.
      asked = true;
      before = PixelsPerUnit(view);
      QPointF centre(view.width() / 2.0, view.height() / 2.0);
      QWheelEvent wheel(centre, view.mapToGlobal(centre), {}, {0, 120}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
      QApplication::sendEvent(&view, &wheel);
      during = PixelsPerUnit(view);
      QTest::keyClick(window_.get(), Qt::Key_Escape);
    }
  });
  watcher.start(10);
  std::deque<Step> steps = {
      {"draw the references", [&] { return AtCommand(); },
       [&] {
         paints = std::make_unique<PaintCounter>(&window_->view(), running);
         AcDbDatabase& db = *sb::cad::host::Host::Get().documents().current()->database();
         AcDbObjectId block = cadtest::AddBlock(db, L"TAG");
         cadtest::AddAttdef(block, L"A", {0, 0, 0});
         cadtest::AddAttdef(block, L"B", {0, 1, 0});
         for (int i = 0; i < kReferences; ++i)
           cadtest::Insert(db.modelSpaceId(), block, {i % 200 * 3.0, i / 200 * 3.0, 0});
         Type("sbond");
       }},
      {"choose Export2", [&] { return window_->pane().Prompt().contains("Export2"); }, [&] { Type("Export2"); }},
      {"take every block", [&] { return window_->pane().Prompt().startsWith("Block names"); }, [&] { Type(""); }},
      {"quit", [&] { return AtCommand() && window_->pane().Output().contains("Exported"); }, [&] { Type("QUIT"); }},
      {"discard the drawing", [&] { return window_->pane().Prompt().startsWith("Save changes"); },
       [&] { Type("No"); }},
  };
  Run(std::move(steps), {});  // a new drawing
  // The bar counted the references as the export went, to their number.
  ASSERT_GE(seen.size(), 2u) << output_;
  bool between = false;
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].maximum, kReferences) << i;
    EXPECT_FALSE(seen[i].inputOn) << i;
    if (i > 0) {
      EXPECT_GE(seen[i].value, seen[i - 1].value) << i;
    }
    between = between || (seen[i].value > 0 && seen[i].value < kReferences);
  }
  EXPECT_TRUE(between);
  EXPECT_NEAR(during / before, 1.25, 1e-9);  // one wheel step
  EXPECT_GT(paints->paints, 0);
  // The export asks nothing once it writes: the stop asked for waits for a
  // question that does not come, and it runs to its end.
  EXPECT_TRUE(asked);
  EXPECT_NE(output_.find("Exported 100,000 references"), std::string::npos) << output_;
}

}  // namespace
