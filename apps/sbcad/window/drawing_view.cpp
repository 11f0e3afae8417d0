// Painting a scene: culled to the window, a block's shapes drawn from one
// cached path per colour, references too small to see drawn as a dot.
#include "drawing_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <set>

#include "cad/host/documents.h"
#include "cad/host/host.h"
#include "cad/host/selection.h"

namespace sb::sbcad {

using sb::cad::view::Point;
using sb::cad::view::Rgb;
using sb::cad::view::Shape;

// The shapes of one block that share a pen, gathered so that a reference paints with few calls.
// With byBlock set, colour is not used: the painter takes the colour of the item that places the
// block.
struct DrawingView::Batch {
  Rgb colour = sb::cad::view::kForeground;
  bool byBlock = false;
  float weight = 0;
  QPainterPath lines;
  QPainterPath coarse;  // the lines with fewer points, for a reference shown small
  // One path a fill: two fills that overlap must not cancel out.
  std::vector<QPainterPath> fills;
  // Not owned: these point into the block's own shapes, so a batch must not outlive the geometry
  // it was built from. Show and Follow clear batches_ for that reason.
  std::vector<const Shape*> texts, dots;
};

namespace {

constexpr double kPickPixels = 5;
// Below this size on screen a reference is a dot: its lines would merge.
constexpr double kDotPixels = 3;

// Red sits in the high byte: 0xFF8000 gives 255, 128, 0.
QColor ColourOfRgb(Rgb rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// A line weight in millimetres as pixels on screen.
double WeightPixels(float mm) { return mm <= 0.0f ? 0.0 : std::max(1.0, mm * 96.0 / 25.4 * 0.5); }

// stride: every how many points to take (the last one always).
// A fill's further outlines (its breaks) start subpaths of their own,
// which the painter's odd-even rule leaves open where they lie inside; a
// path's breaks are only where its dashes start anew.
void AddPath(QPainterPath& path, const Shape& s, size_t stride = 1) {
  if (s.points.empty()) return;
  size_t nextBreak = 0;
  path.moveTo(s.points[0].x, s.points[0].y);
  for (size_t i = stride; i < s.points.size(); i += stride) {
    // Breaks are matched by exact index and in ascending order, which works because fills are
    // added with a stride of 1.
    if (s.kind == Shape::Kind::Fill && nextBreak < s.breaks.size() && i == s.breaks[nextBreak]) {
      ++nextBreak;
      if (s.closed) path.closeSubpath();
      path.moveTo(s.points[i].x, s.points[i].y);
      continue;
    }
    path.lineTo(s.points[i].x, s.points[i].y);
  }
  // The loop misses the last point unless the stride divides its index. With 80 points and stride
  // 10 it ends at point 70, and as 79 % 10 is 9, point 79 is added here, so the coarse path still
  // ends where the full one does.
  if ((s.points.size() - 1) % stride) path.lineTo(s.points.back().x, s.points.back().y);
  if (s.closed) path.closeSubpath();
}

// A reference smaller than this on screen is drawn from its coarse path.
constexpr double kCoarsePixels = 24;
// With more items than this in the window, lines are not smoothed: the
// frame rate matters more then than their edges.
constexpr size_t kSmoothItems = 3000;

// Qt multiplies row vectors, so x' = a*x + c*y + e and y' = b*x + d*y + f; the fields must be
// passed in this order.
QTransform ToQt(const sb::cad::view::Affine& a) { return QTransform(a.a, a.b, a.c, a.d, a.e, a.f); }

}  // namespace

DrawingView::DrawingView(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setFocusPolicy(Qt::ClickFocus);
  // Qt does not clear the background for such a widget, so paintEvent has to fill the whole
  // rectangle before it draws or returns.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(200, 150);
}

// Defined here because batches_ holds Batch values, and the header only declares that type.
DrawingView::~DrawingView() = default;

// Called on each Sync of the window, so an unchanged document and space return at once and keep
// the person's zoom. Otherwise the batches go together with the scene they point into, and the new
// scene is fitted to the window. A null document or space leaves no scene, and only the ground is
// painted.
void DrawingView::Show(sb::cad::host::Document* doc, AcDbObjectId space) {
  if (doc == doc_ && scene_ && scene_->space() == space) return;
  doc_ = doc;
  batches_.clear();
  scene_.reset();
  // The view's reads are not the running command's progress.
  sb::cad::host::CommandProgress::Aside aside(sb::cad::host::Host::Get().progress());
  if (doc && doc->database() && !space.isNull()) scene_ = std::make_unique<sb::cad::view::Scene>(*doc->database(), space);
  paper_ = doc && doc->database() && space != doc->database()->modelSpaceId();
  ZoomExtents();
}

// Polled rather than notified. The batches must be dropped whenever the scene reports a change,
// before the next paint can use them. The selection is compared with selected_, which paintEvent
// sets, so a change made by a command also leads to a repaint.
void DrawingView::Follow() {
  if (!scene_) return;
  sb::cad::host::CommandProgress::Aside aside(sb::cad::host::Host::Get().progress());
  bool changed = scene_->Refresh();
  if (changed) batches_.clear();
  std::vector<AcDbObjectId> now = doc_ ? doc_->selection().pickfirst : std::vector<AcDbObjectId>{};
  if (changed || now != selected_) update();
}

void DrawingView::ZoomExtents() {
  sb::cad::view::Box box = scene_ ? scene_->extents() : sb::cad::view::Box{};
  // An empty drawing shows a 100 by 100 area from the origin, so that there is a usable scale.
  if (box.Empty()) box = sb::cad::view::Box{0, 0, 100, 100};
  ZoomTo(box);
}

void DrawingView::SetCommandRunning(bool running) {
  commandRunning_ = running;
  // A window being dragged is given up; the release that follows finds no windowFrom_ and leaves
  // the selection alone.
  if (running) windowFrom_.reset();
}

void DrawingView::ArmZoomWindow() {
  zoomWindow_ = true;
  setCursor(Qt::CrossCursor);
}

// The tighter direction decides, with a 5% margin. A box of 100 by 100 in a view of 800 by 600
// gives min(8, 6) * 0.95 = 5.7 pixels per unit. The 1e-9 floor keeps a single point or a straight
// line from dividing by zero.
void DrawingView::ZoomTo(const sb::cad::view::Box& box) {
  double w = std::max(box.x1 - box.x0, 1e-9), h = std::max(box.y1 - box.y0, 1e-9);
  scale_ = std::min(width() / w, height() / h) * 0.95;
  if (!std::isfinite(scale_) || scale_ <= 0) scale_ = 1;
  centre_ = {(box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2};
  update();
}

// Keeps the world point under the cursor in place: it is measured before and after the scale
// changes, and the centre moves by the difference. The clamp keeps the scale positive, as ToWorld
// divides by it.
void DrawingView::ZoomAt(QPointF at, double factor) {
  Point before = ToWorld(at);
  scale_ = std::clamp(scale_ * factor, 1e-9, 1e12);
  Point after = ToWorld(at);
  centre_.x += before.x - after.x;
  centre_.y += before.y - after.y;
  update();
}

// The centre moves against the drag so the drawing follows the mouse. The y sign is the other way
// round because screen y grows downward and world y upward.
void DrawingView::PanBy(QPointF pixels) {
  centre_.x -= pixels.x() / scale_;
  centre_.y += pixels.y() / scale_;
  update();
}

Point DrawingView::ToWorld(QPointF p) const {
  return {centre_.x + (p.x() - width() / 2.0) / scale_, centre_.y - (p.y() - height() / 2.0) / scale_};
}

QPointF DrawingView::ToScreen(Point w) const {
  return {width() / 2.0 + (w.x - centre_.x) * scale_, height() / 2.0 - (w.y - centre_.y) * scale_};
}

QColor DrawingView::Colour(Rgb rgb) const {
  if (rgb == sb::cad::view::kForeground) return paper_ ? QColor(0, 0, 0) : QColor(255, 255, 255);
  // Pure white on paper and pure black on the dark ground would vanish.
  if (paper_ && rgb == 0xFFFFFF) return QColor(0, 0, 0);
  if (!paper_ && rgb == 0x000000) return QColor(255, 255, 255);
  return ColourOfRgb(rgb);
}

// Builds a block's batches at its first painting and keeps them by the block's address. The result
// stays valid until batches_ is cleared, since adding other blocks to a std::map does not move it.
const std::vector<DrawingView::Batch>& DrawingView::BatchesOf(const sb::cad::view::BlockGeometry* block) {
  auto it = batches_.find(block);
  if (it != batches_.end()) return it->second;
  std::vector<Batch> batches;
  for (const Shape& s : block->shapes) {
    // By-block shapes match whatever their own colour, because that colour is not drawn; the
    // others need the same colour. The weight must agree in both cases, as a batch is painted with
    // one pen.
    auto b = std::find_if(batches.begin(), batches.end(), [&](const Batch& x) {
      return x.byBlock == s.byBlock && (s.byBlock || x.colour == s.colour) && x.weight == s.weight;
    });
    if (b == batches.end()) {
      batches.push_back(Batch{s.colour, s.byBlock, s.weight, {}, {}, {}, {}, {}});
      b = batches.end() - 1;
    }
    switch (s.kind) {
      case Shape::Kind::Path:
        AddPath(b->lines, s);
        // Keeps about eight steps of a long path: 80 points give stride 10 and nine points in all.
        // Below 16 points the stride is 1 and the coarse path equals the full one.
        AddPath(b->coarse, s, std::max<size_t>(1, s.points.size() / 8));
        break;
      case Shape::Kind::Fill: AddPath(b->fills.emplace_back(), s); break;
      case Shape::Kind::Text: b->texts.push_back(&s); break;
      case Shape::Kind::Dot: b->dots.push_back(&s); break;
    }
  }
  return batches_[block] = std::move(batches);
}

// Expects the painter's transform to map the shape's units to the screen already; scale only tells
// how large the text comes out. A height of 2.5 is skipped at scale 0.5 (1.25 pixels), drawn as
// strokes at scale 1 and as letters at scale 4 (10 pixels).
void DrawingView::DrawText(QPainter& p, const Shape& s, double scale) {
  if (s.points.empty() || s.lines.empty() || s.height * scale < 1.5) return;
  if (s.height * scale < 5) {
    // Too small to read: a stroke where each line runs, as drafting
    // programs show such text.
    double ca = std::cos(s.angle), sa = std::sin(s.angle), step = s.height * 5.0 / 3.0;
    for (size_t i = 0; i < s.lines.size(); ++i) {
      // The length is an estimate of 0.7 of the height a character, which saves measuring: five
      // characters of height 2.5 and width 1 give 8.75 units.
      double w = s.height * s.width * 0.7 * static_cast<double>(s.lines[i].size());
      // Align 1 centres the line on the insertion point, 2 ends it there, and other values start
      // it there. Further lines go down by five thirds of the height, the same step the letters
      // use.
      double x0 = s.align == 1 ? -w / 2 : s.align == 2 ? -w : 0, y = s.height * 0.4 - step * static_cast<double>(i);
      Point a{s.points[0].x + ca * x0 - sa * y, s.points[0].y + sa * x0 + ca * y};
      p.drawLine(QPointF(a.x, a.y), QPointF(a.x + ca * w, a.y + sa * w));
    }
    return;
  }
  // Glyphs are drawn at a fixed size and scaled: a letter's capital height
  // is the text height.
  static const QFont font = [] {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(100);
    return f;
  }();
  constexpr double kCap = 73.0;  // capital height of the face at 100 pixels
  // From font pixels to drawing units: a text height of 7.3 gives k = 0.1, so a capital of 73 font
  // pixels comes out 7.3 units high.
  double k = s.height / kCap;
  p.save();
  p.translate(s.points[0].x, s.points[0].y);
  p.rotate(s.angle * 180.0 / M_PI);
  // The world transform turns y upward, which would mirror the letters; the negative y scale turns
  // them back. Inside this scale y grows downward again, so later lines have a positive offset.
  p.scale(k * s.width, -k);
  p.setFont(font);
  QFontMetricsF metrics(font);
  double step = kCap * 5.0 / 3.0;
  for (size_t i = 0; i < s.lines.size(); ++i) {
    QString text = QString::fromStdWString(s.lines[i]);
    double w = metrics.horizontalAdvance(text);
    double x = s.align == 1 ? -w / 2 : s.align == 2 ? -w : 0;
    p.drawText(QPointF(x, step * static_cast<double>(i)), text);
  }
  p.restore();
}

// Draws an item's own shapes one by one, without the cache that blocks have. The pens are
// cosmetic, so their width is in pixels and does not grow with the zoom.
void DrawingView::DrawShapes(QPainter& p, const std::vector<Shape>& shapes, Rgb byBlock, double scale, bool highlight) {
  for (const Shape& s : shapes) {
    QColor c = highlight ? QColor(90, 170, 255) : Colour(s.byBlock ? byBlock : s.colour);
    QPen pen(c, highlight ? 2.0 : WeightPixels(s.weight));
    pen.setCosmetic(true);
    if (highlight) pen.setStyle(Qt::DashLine);
    p.setPen(pen);
    switch (s.kind) {
      case Shape::Kind::Path: {
        QPainterPath path;
        AddPath(path, s);
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        break;
      }
      case Shape::Kind::Fill: {
        QPainterPath path;
        AddPath(path, s);
        p.setBrush(c);
        p.drawPath(path);
        break;
      }
      case Shape::Kind::Text: DrawText(p, s, scale); break;
      case Shape::Kind::Dot: p.drawPoint(QPointF(s.points[0].x, s.points[0].y)); break;
    }
  }
}

// Paints in two passes: everything in view first, then the selected items again as dashed lines on
// top, so that a neighbour drawn later cannot cover the highlight.
void DrawingView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), paper_ ? QColor(255, 255, 255) : QColor(33, 40, 48));
  if (!scene_) return;
  selected_ = doc_ ? doc_->selection().pickfirst : std::vector<AcDbObjectId>{};
  std::set<AcDbObjectId> chosen(selected_.begin(), selected_.end());
  // The lower left and the upper right of the widget: world y grows upward, so the bottom edge
  // gives the smaller y.
  Point a = ToWorld(QPointF(0, height())), b = ToWorld(QPointF(width(), 0));
  sb::cad::view::Box shown{a.x, a.y, b.x, b.y};
  // The same mapping as ToScreen, written as a matrix; a change to one needs the same change in
  // the other, or clicks miss what is drawn.
  QTransform world(scale_, 0, 0, -scale_, width() / 2.0 - centre_.x * scale_, height() / 2.0 + centre_.y * scale_);
  size_t visible = 0;
  for (const sb::cad::view::Item& item : scene_->items()) visible += !item.box.Empty() && item.box.Intersects(shown);
  p.setRenderHint(QPainter::Antialiasing, visible <= kSmoothItems);
  for (int pass = 0; pass < 2; ++pass) {
    for (const sb::cad::view::Item& item : scene_->items()) {
      if (item.box.Empty() || !item.box.Intersects(shown)) continue;
      bool highlight = chosen.count(item.id) != 0;
      if (pass == 1 && !highlight) continue;
      double size = std::max(item.box.x1 - item.box.x0, item.box.y1 - item.box.y0) * scale_;
      // Only the first pass reduces an item to a dot. A selected one is drawn in full in the
      // second pass, so it shows as highlighted even when tiny.
      if (size < kDotPixels && pass == 0) {
        QPointF at = world.map(QPointF((item.box.x0 + item.box.x1) / 2, (item.box.y0 + item.box.y1) / 2));
        // The centre is already in pixels, so the dot is drawn without the world transform.
        p.setTransform(QTransform());
        p.setPen(QPen(Colour(item.block ? item.colour : item.own.empty() ? sb::cad::view::kForeground : item.own[0].colour), 1));
        p.drawPoint(at);
        continue;
      }
      if (item.block) {
        bool small = size < kCoarsePixels;
        for (const sb::cad::view::Affine& place : item.places) {
          double scale = scale_ * place.Scale();
          // The left factor applies first in Qt: from the block's units to the drawing, then to
          // the screen. Swapping the two would put the reference in the wrong place.
          p.setTransform(ToQt(place) * world);
          for (const Batch& batch : BatchesOf(item.block)) {
            QColor c = pass == 1 ? QColor(90, 170, 255) : Colour(batch.byBlock ? item.colour : batch.colour);
            QPen pen(c, pass == 1 ? 2.0 : WeightPixels(batch.weight));
            pen.setCosmetic(true);
            if (pass == 1) pen.setStyle(Qt::DashLine);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            if (!batch.lines.isEmpty()) p.drawPath(small ? batch.coarse : batch.lines);
            for (const QPainterPath& fill : batch.fills) p.fillPath(fill, c);
            for (const Shape* s : batch.texts) DrawText(p, *s, scale);
            for (const Shape* s : batch.dots) p.drawPoint(QPointF(s->points[0].x, s->points[0].y));
          }
        }
      }
      // The last reference left its own placement on the painter; an item's own shapes are in
      // world coordinates.
      p.setTransform(world);
      DrawShapes(p, item.own, item.colour, scale_, pass == 1);
    }
  }
  if (windowFrom_) {
    // Left to right: inside (solid, blue); right to left: crossing (dashed, green).
    p.setTransform(QTransform());
    bool crossing = windowTo_.x() < windowFrom_->x();
    QColor c = crossing ? QColor(80, 200, 120) : QColor(80, 140, 255);
    QPen pen(c, 1, crossing ? Qt::DashLine : Qt::SolidLine);
    p.setPen(pen);
    c.setAlpha(40);
    p.setBrush(c);
    p.drawRect(QRect(*windowFrom_, windowTo_).normalized());
  }
}

void DrawingView::resizeEvent(QResizeEvent*) {
  // Scale 1 is the starting value and the one ZoomTo falls back on, so it is taken as not fitted
  // yet. Any other scale survives a resize.
  if (scene_ && scale_ == 1) ZoomExtents();
}

void DrawingView::wheelEvent(QWheelEvent* e) {
  // A usual wheel notch reports 120, so one notch zooms by 1.25, two by 1.5625, and one notch back
  // by 0.8. Finer devices give fractions of a step.
  double steps = e->angleDelta().y() / 120.0;
  ZoomAt(e->position(), std::pow(1.25, steps));
}

// Edits the document's own pick-first list, keeping the order of picking. An id already there is
// not added twice, and removing one that is absent does nothing.
void DrawingView::Select(const std::vector<AcDbObjectId>& ids, bool remove) {
  if (!doc_) return;
  auto& first = doc_->selection().pickfirst;
  for (const AcDbObjectId& id : ids) {
    auto at = std::find(first.begin(), first.end(), id);
    if (remove && at != first.end()) first.erase(at);
    else if (!remove && at == first.end()) first.push_back(id);
  }
  update();
}

void DrawingView::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::MiddleButton) {
    panFrom_ = e->position().toPoint();
  } else if (e->button() == Qt::LeftButton && !commandRunning_) {
    windowFrom_ = e->position().toPoint();
    windowTo_ = *windowFrom_;
  }
}

void DrawingView::mouseMoveEvent(QMouseEvent* e) {
  QPoint at = e->position().toPoint();
  if (panFrom_) {
    // Each move pans by the distance since the last one, so the start point has to advance with
    // it.
    PanBy(at - *panFrom_);
    panFrom_ = at;
  } else if (windowFrom_) {
    windowTo_ = at;
    update();
  }
}

void DrawingView::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::MiddleButton) {
    panFrom_.reset();
    return;
  }
  if (e->button() != Qt::LeftButton || !windowFrom_ || !scene_) return;
  QPoint from = *windowFrom_, to = e->position().toPoint();
  windowFrom_.reset();
  bool remove = e->modifiers() & Qt::ShiftModifier;
  // Less than 4 pixels of travel counts as a click, so a shaky hand does not drag a tiny window.
  // The pick distance is turned into drawing units: 5 pixels at 5.7 pixels per unit reach about
  // 0.88 units. A click on nothing keeps the selection and only repaints.
  if ((to - from).manhattanLength() < 4) {
    AcDbObjectId id = scene_->Pick(ToWorld(from), kPickPixels / scale_);
    if (!id.isNull()) Select({id}, remove);
    else update();
    return;
  }
  Point a = ToWorld(from), b = ToWorld(to);
  sb::cad::view::Box box;
  box.Add(a);
  box.Add(b);
  // The armed zoom is used up by one dragged window; a mere click returned above and leaves it
  // armed.
  if (std::exchange(zoomWindow_, false)) {
    unsetCursor();
    ZoomTo(box);
    return;
  }
  // Dragging leftward asks for what the box crosses, the same test paintEvent uses for the dashed
  // green frame.
  Select(scene_->Within(box, to.x() < from.x()), remove);
}

void DrawingView::keyPressEvent(QKeyEvent* e) {
  // Escape clears the selection only between commands; during one it goes on to the base class.
  if (e->key() == Qt::Key_Escape && doc_ && !commandRunning_) {
    doc_->selection().pickfirst.clear();
    update();
    return;
  }
  QWidget::keyPressEvent(e);
}

}  // namespace sb::sbcad
