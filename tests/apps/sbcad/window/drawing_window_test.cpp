// The host's main window on the offscreen platform: the drawing view of a
// drawing another program wrote, compared with its committed picture; a
// click on a reference makes it the drawing's pick-first selection, the
// one the module's selection takes; a changed attribute shows at once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "testsupport/pictures.h"
#include "base/text.h"
#include "cad/acedss.h"
#include "cad/dbents.h"
#include "cad/dbtext.h"
#include "cad/host/documents.h"
#include "cad/host/host.h"
#include "cad/host/selection.h"
#include "command_pane.h"
#include "drawing_view.h"
#include "main_window.h"
#include "pick_target.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_home.h"
#include "framework/windowed.h"

namespace fs = std::filesystem;

namespace {

fs::path Source() {
  const char* s = std::getenv("SB_SOURCE_DIR");
  return s ? fs::path(s) : fs::path(".");
}

class DrawingWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ASSERT_TRUE(sb::ui::StartToolkit());
  }
  void TearDown() override {
    auto& docs = sb::cad::host::Host::Get().documents();
    while (docs.documentCount() > 0) docs.Close(docs.docs().front().get());
  }

  // A drawing ezdxf wrote (a script beside this test).
  fs::path MadeDrawing(const std::string& script = "make_view_drawing.py") {
    fs::path out = dir_.path() / "view.dxf";
    auto run = sb::test::RunProgram("/usr/bin/python3", {(Source() / "tests/apps/sbcad/window" / script).string(),
                                                       out.string()});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    return out;
  }

  sb::cad::host::Document* Open(const fs::path& file) {
    sb::cad::host::Document* doc = sb::cad::host::Host::Get().documents().Open(file);
    EXPECT_NE(doc, nullptr) << file;
    return doc;
  }

  // A window of a fixed size, shown and following the drawing.
  void Show(sb::sbcad::MainWindow& window) {
    window.resize(900, 640);
    window.show();
    window.Sync();
    QApplication::processEvents();
    window.view().ZoomExtents();
    window.Sync();
  }

  sb::test::TempHome home_;
  sb::test::TempDir dir_;
};

TEST_F(DrawingWindow, EveryKindOfEntityIsDrawnAsCommitted) {
  Open(MadeDrawing());
  sb::sbcad::MainWindow window;
  Show(window);
  // Frozen and switched-off layers hold one line each; nothing of them is
  // an item of the view.
  const sb::cad::view::Scene* scene = window.view().scene();
  ASSERT_NE(scene, nullptr);
  EXPECT_LT(scene->extents().y1, 39.0);
  sb::test::ExpectPicture(window.view().grab().toImage(), "sbcad-entities");
}

// The pieces of the item's own lines, as lengths.
std::vector<double> PieceLengths(const sb::cad::view::Item& item) {
  std::vector<double> lengths;
  for (const sb::cad::view::Shape& s : item.own)
    if (s.kind == sb::cad::view::Shape::Kind::Path && s.points.size() == 2)
      lengths.push_back(std::hypot(s.points[1].x - s.points[0].x, s.points[1].y - s.points[0].y));
  return lengths;
}

TEST_F(DrawingWindow, LinetypesAndHatchPatternsAreDrawnAsCommitted) {
  Open(MadeDrawing("make_pattern_drawing.py"));
  sb::sbcad::MainWindow window;
  Show(window);
  const sb::cad::view::Scene* scene = window.view().scene();
  ASSERT_NE(scene, nullptr);
  // The first line is DASHED as ezdxf writes it (1.27 drawn, 0.254 open)
  // at LTSCALE 0.5, 24 long: 32 dashes of 0.635, the last cut short; the
  // one with its own scale 3 has dashes of 1.905. The drawing's CELTSCALE
  // is for new entities and changes neither.
  std::vector<std::vector<double>> dashed;
  for (const sb::cad::view::Item& item : scene->items()) {
    std::vector<double> lengths = PieceLengths(item);
    if (lengths.size() > 8 && item.box.y0 == item.box.y1) dashed.push_back(lengths);
  }
  ASSERT_FALSE(dashed.empty());
  EXPECT_EQ(dashed[0].size(), 32u);
  EXPECT_NEAR(dashed[0][0], 0.635, 1e-9);
  EXPECT_NEAR(dashed[0].back(), 24 - 31 * 0.762, 1e-9);
  bool ownScale = false;
  for (const auto& lengths : dashed) ownScale = ownScale || std::abs(lengths[0] - 1.905) < 1e-9;
  EXPECT_TRUE(ownScale);
  // The reference drawn CENTER shows its block's square (by block) in that
  // linetype, and the pattern starts anew at each corner: each side begins
  // with its long dash of 0.5 x 3.175.
  const sb::cad::view::Item* center = nullptr;
  for (const sb::cad::view::Item& item : scene->items())
    if (item.block && std::abs(item.places[0].e - 8) < 1e-9) center = &item;
  ASSERT_NE(center, nullptr);
  int sides = 0;
  for (const sb::cad::view::Shape& s : center->block->shapes) {
    auto corner = [](sb::cad::view::Point p) { return (p.x == 0 || p.x == 6) && (p.y == 0 || p.y == 4); };
    sides += s.kind == sb::cad::view::Shape::Kind::Path && s.points.size() == 2 && corner(s.points[0]) &&
             std::abs(std::hypot(s.points[1].x - s.points[0].x, s.points[1].y - s.points[0].y) - 1.5875) < 1e-9;
  }
  EXPECT_EQ(sides, 4);
  // The pattern lines of the hatch with an island stay out of its hole;
  // those of the one whose style ignores islands run through theirs.
  auto crossesNear = [&](sb::cad::view::Point c) {
    for (const sb::cad::view::Item& item : scene->items())
      for (const sb::cad::view::Shape& s : item.own)
        for (size_t i = 0; s.kind == sb::cad::view::Shape::Kind::Path && i + 1 < s.points.size(); ++i) {
          sb::cad::view::Point a = s.points[i], b = s.points[i + 1];
          double t = std::clamp(((c.x - a.x) * (b.x - a.x) + (c.y - a.y) * (b.y - a.y)) /
                                    ((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y)),
                                0.0, 1.0);
          if (std::hypot(a.x + t * (b.x - a.x) - c.x, a.y + t * (b.y - a.y) - c.y) < 1.0) return true;
        }
    return false;
  };
  EXPECT_FALSE(crossesNear({7, 6}));
  EXPECT_TRUE(crossesNear({56, 4}));
  sb::test::ExpectPicture(window.view().grab().toImage(), "sbcad-patterns");
}

// A drawing LibreCAD's library ships, with pattern hatches in its blocks.
TEST_F(DrawingWindow, ADebianDrawingWithHatchPatterns) {
  const char* bin = std::getenv("SB_BUILD_BIN");
  fs::path files = fs::path(bin ? bin : ".").parent_path() / "corpus" / "files";
  fs::path drawing;
  if (fs::exists(files))
    for (const auto& package : fs::directory_iterator(files))
      if (package.path().filename().string().rfind("librecad-data_", 0) == 0)
        drawing = package.path() / "usr/share/librecad/library/misc/a3.dxf";
  if (drawing.empty() || !fs::exists(drawing))
    GTEST_SKIP() << "librecad-data was not fetched into " << files << " (no Debian archive): not run";
  Open(drawing);
  sb::sbcad::MainWindow window;
  Show(window);
  sb::test::ExpectPicture(window.view().grab().toImage(), "sbcad-debian-hatches");
}

TEST_F(DrawingWindow, TheSamplePlanInTheWholeWindow) {
  Open(Source() / "samples/site-plan.dxf");
  sb::sbcad::MainWindow window;
  Show(window);
  window.pane().Append(L"Command: sbond\n");
  window.pane().SetPrompt(L"Sheetbond [Export/Selection+export/Import/Options/Connect/Disconnect/Toolbar/Help] <Export>: ");
  QApplication::processEvents();
  sb::test::ExpectPicture(window.grab().toImage(), "sbcad-window");
}

using sb::test::PickableReference;
using sb::test::Target;

TEST_F(DrawingWindow, AClickedReferenceIsThePickFirstSelectionTheModuleTakes) {
  sb::cad::host::Document* doc = Open(Source() / "samples/site-plan.dxf");
  ASSERT_NE(doc, nullptr);
  sb::sbcad::MainWindow window;
  Show(window);
  Target target = PickableReference(*window.view().scene(), sb::test::PickTolerance(window.view()));
  ASSERT_FALSE(target.id.isNull());
  QPoint at = window.view().ToScreen(target.onLine).toPoint();
  QTest::mouseClick(&window.view(), Qt::LeftButton, {}, at);
  ASSERT_EQ(doc->selection().pickfirst.size(), 1u);
  EXPECT_EQ(doc->selection().pickfirst[0], target.id);
  // The module asks for the implied selection first: it gets that one.
  ads_name set{};
  ASSERT_EQ(acedSSGet(L"_I", nullptr, nullptr, nullptr, set), RTNORM);
  std::int32_t length = 0;
  ASSERT_EQ(acedSSLength(set, &length), RTNORM);
  EXPECT_EQ(length, 1);
  acedSSFree(set);
  // A click on empty paper keeps it; Escape in the view clears it.
  QTest::mouseClick(&window.view(), Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_EQ(doc->selection().pickfirst.size(), 1u);
  QTest::keyClick(&window.view(), Qt::Key_Escape);
  EXPECT_TRUE(doc->selection().pickfirst.empty());
}

TEST_F(DrawingWindow, AZoomWindowShowsTheDraggedBoxAndSelectsNothing) {
  sb::cad::host::Document* doc = Open(Source() / "samples/site-plan.dxf");
  ASSERT_NE(doc, nullptr);
  sb::sbcad::MainWindow window;
  Show(window);
  sb::sbcad::DrawingView& view = window.view();
  QPoint from(view.width() / 2 - 40, view.height() / 2 - 30), to(view.width() / 2 + 40, view.height() / 2 + 30);
  sb::cad::view::Point a = view.ToWorld(from), b = view.ToWorld(to);
  view.ArmZoomWindow();
  QTest::mousePress(&view, Qt::LeftButton, {}, from);
  QTest::mouseMove(&view, to);
  QTest::mouseRelease(&view, Qt::LeftButton, {}, to);
  EXPECT_TRUE(doc->selection().pickfirst.empty());
  // The box now fills the window along its tighter side, with the margin
  // extents keep.
  QPointF na = view.ToScreen(a), nb = view.ToScreen(b);
  double across = std::abs(nb.x() - na.x()) / view.width(), down = std::abs(nb.y() - na.y()) / view.height();
  EXPECT_NEAR(std::max(across, down), 0.95, 0.01);
  EXPECT_GT(nb.x() - na.x(), 80 * 3);  // much larger than the 80 pixels dragged
}

TEST_F(DrawingWindow, AChangedAttributeIsShownAtTheNextSync) {
  Open(Source() / "samples/site-plan.dxf");
  sb::sbcad::MainWindow window;
  Show(window);
  Target target = PickableReference(*window.view().scene());
  AcDbBlockReference* ref = nullptr;
  ASSERT_EQ(acdbOpenObject(ref, target.id, AcDb::kForRead), Acad::eOk);
  ASSERT_FALSE(ref->attributeIds().empty());
  AcDbObjectId attId = ref->attributeIds()[0];
  (void)ref->close();
  AcDbAttribute* att = nullptr;
  ASSERT_EQ(acdbOpenObject(att, attId, AcDb::kForWrite), Acad::eOk);
  ASSERT_EQ(att->setTextString(L"CHANGED-42"), Acad::eOk);
  (void)att->close();
  window.Sync();
  bool shown = false;
  for (const sb::cad::view::Item& item : window.view().scene()->items())
    if (item.id == target.id)
      for (const sb::cad::view::Shape& s : item.own) shown = shown || (!s.lines.empty() && s.lines[0] == L"CHANGED-42");
  EXPECT_TRUE(shown);
}

}  // namespace
