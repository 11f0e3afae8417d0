#pragma once
// The drawing view: one space of the current drawing (model space or a
// layout) drawn from its scene, zoomed with the wheel and by extents or a
// window, panned with the middle button (or the left one with Space held),
// and the pick-first selection made by clicking and by window: left to
// right takes what lies wholly inside, right to left what it crosses. The
// selection is the drawing's own, the one SELECT and the module see; it is
// drawn highlighted. View -> Zoom window makes the next window a zoom.
#include <QPainterPath>
#include <QWidget>
#include <map>
#include <memory>
#include <optional>

#include "cad/view/scene.h"

namespace sb::cad::host {
class Document;
}

namespace sb::sbcad {

class DrawingView : public QWidget {
 public:
  explicit DrawingView(QWidget* parent = nullptr);
  ~DrawingView() override;

  // Shows the space of the document (null: nothing); a new document or
  // space is zoomed to its extents.
  void Show(sb::cad::host::Document* doc, AcDbObjectId space);
  // Follows changes of the drawing and of its selection; repaints when
  // either changed.
  void Follow();
  void ZoomExtents();
  // Zooms by `factor` about the widget point.
  void ZoomAt(QPointF at, double factor);
  void PanBy(QPointF pixels);
  // The next window dragged zooms to it instead of selecting.
  void ArmZoomWindow();
  // While a command runs the view only pans and zooms: the selection is
  // the command's to read.
  void SetCommandRunning(bool running);
  // Shows the world box whole.
  void ZoomTo(const sb::cad::view::Box& box);
  const sb::cad::view::Scene* scene() const { return scene_.get(); }

  // The world point under a widget point, and back.
  sb::cad::view::Point ToWorld(QPointF p) const;
  QPointF ToScreen(sb::cad::view::Point w) const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void wheelEvent(QWheelEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;

 private:
  struct Batch;
  const std::vector<Batch>& BatchesOf(const sb::cad::view::BlockGeometry* block);
  void DrawShapes(QPainter& p, const std::vector<sb::cad::view::Shape>& shapes, sb::cad::view::Rgb byBlock,
                  double scale, bool highlight);
  void DrawText(QPainter& p, const sb::cad::view::Shape& s, double scale);
  QColor Colour(sb::cad::view::Rgb rgb) const;
  void Select(const std::vector<AcDbObjectId>& ids, bool remove);

  sb::cad::host::Document* doc_ = nullptr;
  std::unique_ptr<sb::cad::view::Scene> scene_;
  std::map<const sb::cad::view::BlockGeometry*, std::vector<Batch>> batches_;
  std::vector<AcDbObjectId> selected_;  // as last drawn
  double scale_ = 1;                    // pixels per drawing unit
  sb::cad::view::Point centre_;
  bool paper_ = false;  // a layout: white paper
  bool zoomWindow_ = false;
  bool commandRunning_ = false;
  std::optional<QPoint> panFrom_, windowFrom_;
  QPoint windowTo_;
};

}  // namespace sb::sbcad
