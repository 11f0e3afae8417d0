// grid_bench [--rows N]
//
// sbsheet's grid over a sheet of N rows (100,000 by default) of five
// columns, pasted into a spreadsheet server started for the run under a
// private per-user folder: frames per second of scrolling a page at a time
// from the top to the bottom and of jumping to the last row and back, each
// frame the rows read from the server and drawn by the software renderer.
// The reference is the same frames over an empty sheet. Goal: at least 30
// frames per second.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "com/apartment.h"
#include "grid_window.h"
#include "framework/windowed.h"

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

fs::path Sbsheet() { return fs::path(SB_BUILD_BIN) / "sbsheet"; }

pid_t Start(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

bool Run(std::vector<std::string> args) {
  pid_t pid = Start(std::move(args));
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double Scroll(sb::sbsheet::GridWindow& window, int frames) {
  sb::sbsheet::GridView& grid = window.grid();
  QImage image(grid.size(), QImage::Format_RGB32);
  QScrollBar* bar = grid.verticalScrollBar();
  bar->setValue(0);
  auto t = Clock::now();
  for (int i = 0; i < frames; ++i) {
    // Every other frame a page down, else a jump across the sheet.
    bar->setValue(i % 2 ? bar->value() + bar->pageStep() : (i % 4 ? bar->maximum() : bar->value() + 1));
    QPainter painter(&image);
    grid.render(&painter);
  }
  return frames / std::chrono::duration<double>(Clock::now() - t).count();
}

}  // namespace

int main(int argc, char** argv) {
  long rows = 100000;
  for (int i = 1; i + 1 < argc; i += 2)
    if (std::string(argv[i]) == "--rows") rows = std::atol(argv[i + 1]);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  fs::path home = fs::temp_directory_path() / ("grid_bench." + std::to_string(getpid()));
  fs::create_directories(home);
  fs::permissions(home, fs::perms::owner_all);
  setenv("SHEETBOND_HOME", home.c_str(), 1);
  if (!sb::ui::StartToolkit() || !Run({Sbsheet().string(), "register"})) return 1;
  pid_t server = Start({Sbsheet().string(), "serve"});
  for (int i = 0; i < 500 && !Run({Sbsheet().string(), "books"}); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // A workbook with two sheets: N rows on the first, nothing on the second.
  std::string book = (home / "book.xlsx").string();
  {
    std::ofstream tsv(home / "rows.tsv");
    for (long r = 1; r <= rows; ++r)
      tsv << "R" << r << "\t" << r * 3 << "\tblock " << r % 17 << "\t" << r * 0.25 << "\tnote\n";
  }
  Run({"/usr/bin/python3", "-c",
       "import sys, openpyxl\nwb = openpyxl.Workbook()\n"
       "wb.active.title = 'Rows'\nwb.create_sheet('Empty')\nwb.save(sys.argv[1])",
       book});
  Run({Sbsheet().string(), "open", book});
  auto t = Clock::now();
  Run({Sbsheet().string(), "paste", "book.xlsx", "Rows", "A1", (home / "rows.tsv").string()});
  double paste = std::chrono::duration<double>(Clock::now() - t).count();
  if (FAILED(CoInitialize(nullptr))) return 1;
  double full = 0, empty = 0;
  {
    sb::sbsheet::GridWindow window(Sbsheet());
    window.resize(1280, 800);
    window.show();
    window.Sync();
    QApplication::processEvents();
    full = Scroll(window, 120);
    // What a frame near the end read: proof the frames went to the server.
    std::int32_t near = static_cast<std::int32_t>(rows) - 9;
    window.grid().verticalScrollBar()->setValue(near - 1);
    std::printf("row %d reads \"%s\"\n", near, window.grid().CellText(near, 1).toUtf8().constData());
    Run({Sbsheet().string(), "activate", "book.xlsx", "Empty"});
    window.grid().ShowSheet(L"book.xlsx", L"Empty");
    empty = Scroll(window, 120);
  }
  CoUninitialize();
  Run({Sbsheet().string(), "quit", "--discard"});
  if (server > 0) waitpid(server, nullptr, 0);
  fs::remove_all(home);
  std::printf("sheet of %ld rows x 5 columns (pasted in %.2f s, not the grid's)\n", rows, paste);
  std::printf("%-34s %10.1f\n", "frames per second, filled sheet", full);
  std::printf("%-34s %10.1f\n", "frames per second, empty sheet", empty);
  std::printf("goal: at least 30 frames per second\n");
  return 0;
}
