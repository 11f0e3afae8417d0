#pragma once
// Where a test clicks to pick a reference in the drawing view.
#include "cad/view/scene.h"
#include "drawing_view.h"

namespace sb::test {

// A block reference of the view's space and a point on its lines that picks
// it within `tolerance` (world units), so that no other entity passes near.
struct Target {
  AcDbObjectId id;
  sb::cad::view::Point onLine;
};

inline Target PickableReference(const sb::cad::view::Scene& scene, double tolerance = 1e-6) {
  for (const sb::cad::view::Item& item : scene.items())
    if (item.block)
      for (const sb::cad::view::Shape& s : item.block->shapes)
        for (size_t i = 0; s.kind == sb::cad::view::Shape::Kind::Path && i + 1 < s.points.size(); ++i) {
          sb::cad::view::Point p =
              item.places[0].Map({(s.points[i].x + s.points[i + 1].x) / 2, (s.points[i].y + s.points[i + 1].y) / 2});
          if (scene.Pick(p, tolerance) == item.id) return {item.id, p};
        }
  return {};
}

// Five pixels either side, as the view picks, in world units.
inline double PickTolerance(const sb::sbcad::DrawingView& view) {
  return 5 / (view.ToScreen({1, 0}).x() - view.ToScreen({0, 0}).x());
}

}  // namespace sb::test
