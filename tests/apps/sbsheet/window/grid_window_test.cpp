// sbsheet's window over a running server, on the offscreen platform: the
// grid of a workbook the module exported, compared with its committed
// picture, and a cell typed into it that reaches the drawing through the
// live link, as `sbsheet set` does (under a real X server, typed with its
// keyboard).
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "testsupport/pictures.h"
#include "testsupport/x_server.h"
#include "com/apartment.h"
#include "grid_window.h"
#include "testsupport/server_process.h"
#include "testsupport/host_script.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_home.h"
#include "framework/windowed.h"

namespace fs = std::filesystem;

namespace {

// Two references of block TAGS with attributes A and B holding "old".
constexpr const char* kMakeDrawing = R"(import sys, ezdxf
doc = ezdxf.new()
blk = doc.blocks.new("TAGS")
blk.add_attdef("A", (0, 0))
blk.add_attdef("B", (0, 1))
for i in range(2):
    ins = doc.modelspace().add_blockref("TAGS", (i * 10, 0))
    ins.add_attrib("A", "old", (i * 10, 0))
    ins.add_attrib("B", "old", (i * 10, 1))
doc.saveas(sys.argv[1])
)";

std::string Attributes(const fs::path& drawing) {
  auto r = sb::test::RunProgram(sb::test::SystemPython(),
                              {"-c",
                               "import sys, ezdxf\n"
                               "d = ezdxf.readfile(sys.argv[1])\n"
                               "print(';'.join(a.dxf.tag + '=' + a.dxf.text for i in d.modelspace().query('INSERT') "
                               "for a in i.attribs))",
                               drawing.string()});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return r.out;
}

class GridWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ASSERT_TRUE(sb::ui::StartToolkit());
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    server_.emplace();
    ASSERT_TRUE(server_->started());
    ASSERT_EQ(sb::test::RunSbsheet({"register"}).exit_code, 0);
    auto made = sb::test::RunProgram(sb::test::SystemPython(), {"-c", kMakeDrawing, Drawing().string()});
    ASSERT_EQ(made.exit_code, 0) << made.err;
    // The module's own export fills the workbook the window shows.
    auto exported = sb::test::RunHostScript(dir_.path(), "sbond\nExport2\n\n", {Drawing().string()});
    ASSERT_EQ(exported.exit_code, 0) << exported.out << exported.err;
  }
  void TearDown() override {
    server_.reset();
    CoUninitialize();
  }
  fs::path Drawing() const { return dir_.path() / "drawing.dxf"; }

  // The column of a header text in row 1, or 0.
  static int ColumnOf(sb::sbsheet::GridView& grid, const QString& header) {
    for (int c = 1; c <= 20; ++c)
      if (grid.CellText(1, c) == header) return c;
    return 0;
  }

  sb::test::TempHome home_;
  sb::test::TempDir dir_;
  std::optional<sb::test::ServerProcess> server_;
};

TEST_F(GridWindow, TheExportedWorkbookLooksAsCommitted) {
  sb::sbsheet::GridWindow window(sb::test::Sbsheet());
  window.resize(760, 300);
  window.show();
  window.Sync();
  QApplication::processEvents();
  window.grid().Reload();
  ASSERT_EQ(window.grid().CellText(1, 1), QStringLiteral("Block name")) << window.grid().error();
  EXPECT_EQ(window.grid().CellText(2, 1), QStringLiteral("TAGS"));
  sb::test::ExpectPicture(window.grab().toImage(), "sbsheet-window");
}

// The window as a person runs it, `sbsheet window` on a real X server, and
// typed into with the X server's own keyboard: its calls come from the
// spreadsheet program itself, as a person's edits do.
TEST_F(GridWindow, ATypedCellReachesTheDrawingThroughTheLiveLink) {
  sb::test::XServer x;
  if (x.display().empty() || access("/usr/bin/xdotool", X_OK) != 0)
    GTEST_SKIP() << "no X server could be started or xdotool is missing: not run";
  // (The sanitizer builds' count of the toolkit's suppressed leaks is no
  // fault of the window.)
  std::vector<std::string> env = {"DISPLAY=" + x.display(), "QT_QPA_PLATFORM=xcb", "LSAN_OPTIONS=print_suppressions=0"};
  auto xdotool = [&](std::vector<std::string> args) {
    auto r = sb::test::RunProgram("/usr/bin/xdotool", args, {}, std::chrono::seconds(30), env);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.out;
  };
  // The window, started as a person starts it.
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("DISPLAY=", 0) != 0 && std::string(*e).rfind("QT_QPA_PLATFORM=", 0) != 0 &&
        std::string(*e).rfind("LSAN_OPTIONS=", 0) != 0)
      environment.push_back(*e);
  environment.insert(environment.end(), env.begin(), env.end());
  std::vector<char*> envp;
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = sb::test::Sbsheet().string(), command = "window";
  char* argv[] = {program.data(), command.data(), nullptr};
  pid_t window = -1;
  ASSERT_EQ(posix_spawn(&window, program.c_str(), nullptr, nullptr, argv, envp.data()), 0);
  struct End {
    pid_t pid;
    ~End() {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  } end{window};
  std::string id = xdotool({"search", "--sync", "--onlyvisible", "--name", "sbsheet"});
  id = id.substr(0, id.find('\n'));
  ASSERT_FALSE(id.empty());
  xdotool({"windowfocus", "--sync", id});

  // The host with the link on; it saves a marker copy once connected,
  // waits for the one-second timer to drain, then saves the copy again.
  const fs::path marker = dir_.path() / "connected.dxf";
  sb::test::ProgramResult host;
  std::thread run([&] {
    host = sb::test::RunHostScript(dir_.path(), "sbond\nConnect\nSAVEAS\n" + marker.string() + "\nDELAY 4000\nQSAVE\n",
                                 {Drawing().string()}, std::chrono::seconds(90));
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!fs::exists(marker) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(fs::exists(marker));

  // From A1 to B2, the first reference's attribute A; a key opens the
  // editor and holds the server in edit mode meanwhile.
  xdotool({"key", "--delay", "50", "Down", "Right", "n"});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_NE(sb::test::RunSbsheet({"books"}).exit_code, 0);
  xdotool({"type", "--delay", "50", "ew"});
  xdotool({"key", "Return"});
  run.join();
  ASSERT_EQ(host.exit_code, 0) << host.out << host.err;
  auto cell = sb::test::RunSbsheet({"get", "Book1", "TAGS", "B2"});
  EXPECT_NE(cell.out.find("value: new"), std::string::npos) << cell.out << cell.err;
  // SAVEAS made the marker the drawing's file: QSAVE saved there.
  std::string attributes = Attributes(marker);
  EXPECT_NE(attributes.find("A=new"), std::string::npos) << attributes << host.out;
  EXPECT_NE(attributes.find("A=old"), std::string::npos) << attributes;  // the other reference
}

}  // namespace
