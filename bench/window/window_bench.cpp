// window_bench [--count N] [--input FILE] [--picture OUT.png]
//
// The drawing view on the benchmark drawing of N references (100,000 by
// default, made with ezdxf by bench/dxf/make_drawing.py, four attributes
// each): the first frame after the load (the view's shapes built and drawn
// once), then frames per second of a pan and of a zoom, at the extents and
// zoomed in, drawn by the toolkit's software renderer into a 1280 x 800
// window. The reference is the same frames of an empty drawing (only the
// background). Goals: first frame at most 0.5 s, at least 30 frames per
// second. --picture keeps the first frame.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cad/host/documents.h"
#include "cad/host/host.h"
#include "drawing_view.h"
#include "framework/windowed.h"

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// Runs a program with an argument vector; true when it ended with 0.
bool Run(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Frame(sb::sbcad::DrawingView& view, QImage& image) {
  QPainter painter(&image);
  view.render(&painter);
}

struct Rates {
  double panExtents = 0, panClose = 0, zoom = 0;
};

Rates Measure(sb::sbcad::DrawingView& view, int frames) {
  QImage image(view.size(), QImage::Format_RGB32);
  Rates r;
  view.ZoomExtents();
  auto t = Clock::now();
  for (int i = 0; i < frames; ++i) {
    view.PanBy(QPointF(i % 2 ? -17 : 17, 9));
    Frame(view, image);
  }
  r.panExtents = frames / Seconds(t);
  QPointF centre(view.width() / 2.0, view.height() / 2.0);
  view.ZoomExtents();
  t = Clock::now();
  for (int i = 0; i < frames; ++i) {
    view.ZoomAt(centre, 1.06);
    Frame(view, image);
  }
  r.zoom = frames / Seconds(t);
  t = Clock::now();
  for (int i = 0; i < frames; ++i) {
    view.PanBy(QPointF(23, i % 2 ? -7 : 7));
    Frame(view, image);
  }
  r.panClose = frames / Seconds(t);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  int count = 100000;
  std::string input, picture;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i];
    if (a == "--count") count = std::atoi(argv[i + 1]);
    else if (a == "--input") input = argv[i + 1];
    else if (a == "--picture") picture = argv[i + 1];
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (!sb::ui::StartToolkit()) {
    std::fprintf(stderr, "window_bench: the toolkit does not start\n");
    return 1;
  }
  fs::path dir = fs::temp_directory_path() / ("window_bench." + std::to_string(getpid()));
  fs::create_directories(dir);
  fs::path drawing = input.empty() ? dir / "bench.dxf" : fs::path(input);
  if (input.empty()) {
    if (!Run({"/usr/bin/python3", std::string(SB_BENCH_DXF_DIR) + "/make_drawing.py", drawing.string(),
              std::to_string(count)})) {
      std::fprintf(stderr, "window_bench: ezdxf could not make the drawing\n");
      return 1;
    }
  }
  auto& docs = sb::cad::host::Host::Get().documents();
  auto t = Clock::now();
  sb::cad::host::Document* doc = docs.Open(drawing);
  double load = Seconds(t);
  if (!doc) return 1;
  sb::cad::host::Document* empty = docs.New();

  sb::sbcad::DrawingView view;
  view.resize(1280, 800);
  QImage image(view.size(), QImage::Format_RGB32);
  t = Clock::now();
  view.Show(doc, doc->database()->modelSpaceId());
  Frame(view, image);
  double first = Seconds(t);
  if (!picture.empty()) image.save(QString::fromStdString(picture));
  std::size_t items = view.scene() ? view.scene()->items().size() : 0;
  Rates drawingRates = Measure(view, 60);

  sb::sbcad::DrawingView blank;
  blank.resize(1280, 800);
  blank.Show(empty, empty->database()->modelSpaceId());
  Rates blankRates = Measure(blank, 60);

  std::printf("drawing: %s, %zu entities in model space (load %.3f s, not the view's)\n", drawing.string().c_str(),
              items, load);
  std::printf("first frame after the load: %.3f s (goal at most 0.5 s)\n", first);
  std::printf("%-24s %10s %22s\n", "frames per second", "drawing", "empty view (reference)");
  auto row = [](const char* name, double a, double b) { std::printf("%-24s %10.1f %22.1f\n", name, a, b); };
  row("pan at the extents", drawingRates.panExtents, blankRates.panExtents);
  row("zoom in from extents", drawingRates.zoom, blankRates.zoom);
  row("pan zoomed in", drawingRates.panClose, blankRates.panClose);
  std::printf("goal: at least 30 frames per second\n");
  docs.Close(empty);
  docs.Close(doc);
  if (input.empty()) fs::remove_all(dir);
  return 0;
}
