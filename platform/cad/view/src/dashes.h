#pragma once
// Lines drawn in dashes: a linetype's pattern laid along a path, and the
// pattern lines of a hatch. Both come as dash lists: a positive length is
// drawn, a negative one left open, zero is a dot.
#include <span>
#include <string>
#include <vector>

#include "cad/dxf/tag_reader.h"
#include "cad/view/scene.h"

namespace sb::cad::view {

struct Linetype {
  std::vector<double> dashes;
  double length = 0;  // of one repeat of the pattern
  bool Continuous() const { return dashes.empty() || length <= 0; }
};

// A linetype from its table record (the 49 lengths after 73). Shapes and
// texts set into a pattern (complex linetypes) leave their gap open.
Linetype LinetypeOf(std::span<const sb::cad::dxf::Tag> record);

// More dashes than this on one path are not told apart on any screen
// that shows the whole path: it is drawn continuous.
inline constexpr double kMostDashes = 4000;

// The path (an open or closed Path shape) as its dashes, the pattern's
// lengths times `scale`, starting at the path's first point and at each of
// its breaks, and running on through its other corners; each dash a Path
// (a dot a Dot) with the shape's look. A continuous linetype, a scale that is no positive number,
// or a pattern too dense gives the shape back whole.
void Dashed(const Shape& path, const Linetype& linetype, double scale, std::vector<Shape>& out);

// The dashes of a pattern along the line from `a` to `b` (lengths as they
// are), starting `offset` into the pattern. Appends pieces: dots as
// single-point Dot shapes, dashes as two-point Path shapes; the line whole
// when the dashes would be too many.
void DashLine(Point a, Point b, const std::vector<double>& dashes, double offset, const Shape& look,
              std::vector<Shape>& out);

// One line family of a hatch pattern: lines through `base` at `angle`
// (radians), repeated every `offset` (a vector), each in `dashes`
// (empty: continuous); as the drawing states them, scaled and turned.
struct PatternLine {
  double angle = 0;
  Point base, offset;
  std::vector<double> dashes;
};

// The pattern's lines inside the loops (closed outlines; a point is inside
// when a ray from it crosses them an odd number of times, so islands are
// left open), as Path and Dot shapes. A family that would need more than
// a few thousand lines over the loops is too dense to show and is left
// out, and so is the whole pattern past some hundred thousand pieces;
// answers false when any was.
bool PatternShapes(const std::vector<std::vector<Point>>& loops, const std::vector<PatternLine>& lines,
                   std::vector<Shape>& out);

}  // namespace sb::cad::view
