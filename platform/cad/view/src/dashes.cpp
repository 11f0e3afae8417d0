// Dash patterns laid along paths, and hatch pattern lines clipped to their
// boundary.
#include "dashes.h"

#include <algorithm>
#include <cmath>

namespace sb::cad::view {

Linetype LinetypeOf(std::span<const sb::cad::dxf::Tag> record) {
  Linetype lt;
  bool inElements = false;
  for (const sb::cad::dxf::Tag& t : record) {
    if (t.code == 73) inElements = true;
    if (inElements && t.code == 49) {
      lt.dashes.push_back(t.AsDouble());
      lt.length += std::abs(lt.dashes.back());
    }
  }
  // A pattern of gaps only draws nothing anyone could see: continuous.
  if (std::none_of(lt.dashes.begin(), lt.dashes.end(), [](double d) { return d >= 0; })) lt.dashes.clear();
  return lt;
}

namespace {

Shape Piece(const Shape& look, Shape::Kind kind, std::vector<Point> points) {
  Shape s;
  s.kind = kind;
  s.byBlock = look.byBlock;
  s.colour = look.colour;
  s.weight = look.weight;
  s.points = std::move(points);
  return s;
}

}  // namespace

void Dashed(const Shape& path, const Linetype& linetype, double scale, std::vector<Shape>& out) {
  std::vector<Point> pts = path.points;
  if (path.closed && pts.size() > 2) pts.push_back(pts.front());
  double total = 0;
  for (size_t i = 1; i < pts.size(); ++i) total += std::hypot(pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y);
  if (linetype.Continuous() || !(scale > 0) || !std::isfinite(scale) || pts.size() < 2 ||
      total / (linetype.length * scale) * static_cast<double>(linetype.dashes.size()) > kMostDashes) {
    out.push_back(path);
    return;
  }
  // Walk the corners, one pattern element at a time; an element too short
  // to move past the coordinates' precision would never end the walk, so
  // the steps are counted too.
  const size_t start = out.size();
  size_t steps = 0;
  size_t element = 0;
  double left = std::abs(linetype.dashes[0]) * scale;  // of the current element
  std::vector<Point> dash;
  auto drawing = [&] { return linetype.dashes[element] > 0; };
  auto flush = [&] {
    if (dash.size() >= 2) out.push_back(Piece(path, Shape::Kind::Path, std::move(dash)));
    dash.clear();
  };
  auto next = [&](Point at) {
    ++steps;
    if (linetype.dashes[element] == 0) out.push_back(Piece(path, Shape::Kind::Dot, {at}));
    if (drawing()) flush();
    element = (element + 1) % linetype.dashes.size();
    left = std::abs(linetype.dashes[element]) * scale;
    if (drawing()) dash = {at};
  };
  const size_t mostSteps = static_cast<size_t>(2 * kMostDashes) + pts.size();
  // A break starts the pattern anew at its point.
  auto restart = [&](Point at) {
    flush();
    element = 0;
    left = std::abs(linetype.dashes[0]) * scale;
    if (drawing()) dash = {at};
    while (left == 0) next(at);
  };
  restart(pts[0]);
  size_t nextBreak = 0;
  for (size_t i = 1; i < pts.size(); ++i) {
    Point a = pts[i - 1], b = pts[i];
    while (nextBreak < path.breaks.size() && path.breaks[nextBreak] < i - 1) ++nextBreak;
    if (nextBreak < path.breaks.size() && path.breaks[nextBreak] == i - 1) restart(a);
    double len = std::hypot(b.x - a.x, b.y - a.y), along = 0;
    while (len - along > left) {
      if (steps > mostSteps) {
        out.resize(start);
        out.push_back(path);
        return;
      }
      along += left;
      Point at{a.x + (b.x - a.x) * along / len, a.y + (b.y - a.y) * along / len};
      if (drawing()) dash.push_back(at);
      next(at);
      while (left == 0) next(at);
    }
    left -= len - along;
    if (drawing()) dash.push_back(b);
  }
  flush();
}

void DashLine(Point a, Point b, const std::vector<double>& dashes, double offset, const Shape& look,
              std::vector<Shape>& out) {
  double len = std::hypot(b.x - a.x, b.y - a.y);
  if (len <= 0) return;
  auto at = [&](double t) { return Point{a.x + (b.x - a.x) * t / len, a.y + (b.y - a.y) * t / len}; };
  if (dashes.empty()) {
    out.push_back(Piece(look, Shape::Kind::Path, {a, b}));
    return;
  }
  double period = 0;
  for (double d : dashes) period += std::abs(d);
  if (period <= 0) return;
  // Dashes too fine to tell apart: the line whole.
  if (len / period * static_cast<double>(dashes.size()) > kMostDashes) {
    out.push_back(Piece(look, Shape::Kind::Path, {a, b}));
    return;
  }
  // From the last whole repeat before the start.
  double t = -std::fmod(offset, period);
  if (t > 0) t -= period;
  const size_t start = out.size(), mostSteps = static_cast<size_t>(2 * kMostDashes) + dashes.size();
  for (size_t k = 0, steps = 0; t < len; k = (k + 1) % dashes.size(), ++steps) {
    if (steps > mostSteps) {
      out.resize(start);
      out.push_back(Piece(look, Shape::Kind::Path, {a, b}));
      return;
    }
    double d = dashes[k], end = t + std::abs(d);
    if (d == 0 && t >= 0) out.push_back(Piece(look, Shape::Kind::Dot, {at(t)}));
    if (d > 0 && end > 0) out.push_back(Piece(look, Shape::Kind::Path, {at(std::max(t, 0.0)), at(std::min(end, len))}));
    t = end;
  }
}

bool PatternShapes(const std::vector<std::vector<Point>>& loops, const std::vector<PatternLine>& lines,
                   std::vector<Shape>& out) {
  constexpr double kMostLines = 5000;
  // Past this a pattern is too dense to show anything but its outline.
  constexpr size_t kMostPieces = 200000;
  const size_t begin = out.size();
  Box box;
  for (const auto& loop : loops)
    for (const Point& p : loop) box.Add(p);
  if (box.Empty()) return true;
  Shape look;
  bool whole = true;
  for (const PatternLine& line : lines) {
    Point dir{std::cos(line.angle), std::sin(line.angle)}, normal{-dir.y, dir.x};
    // The family's lines are base + k * offset; across them only the
    // offset's part along the normal counts.
    double step = line.offset.x * normal.x + line.offset.y * normal.y;
    if (std::abs(step) < 1e-12) continue;
    double lo = INFINITY, hi = -INFINITY;
    for (Point c : {Point{box.x0, box.y0}, Point{box.x1, box.y0}, Point{box.x0, box.y1}, Point{box.x1, box.y1}}) {
      double across = (c.x - line.base.x) * normal.x + (c.y - line.base.y) * normal.y;
      lo = std::min(lo, across / step), hi = std::max(hi, across / step);
    }
    if (!std::isfinite(lo) || !std::isfinite(hi) || std::abs(hi - lo) > kMostLines) {
      whole = false;
      continue;
    }
    long k0 = static_cast<long>(std::ceil(std::min(lo, hi))), k1 = static_cast<long>(std::floor(std::max(lo, hi)));
    for (long k = k0; k <= k1; ++k) {
      Point origin{line.base.x + line.offset.x * static_cast<double>(k), line.base.y + line.offset.y * static_cast<double>(k)};
      // Where the line crosses the loops, as distances along it.
      std::vector<double> cuts;
      for (const auto& loop : loops)
        for (size_t i = 0; i < loop.size(); ++i) {
          Point p = loop[i], q = loop[(i + 1) % loop.size()];
          double sp = (p.x - origin.x) * normal.x + (p.y - origin.y) * normal.y;
          double sq = (q.x - origin.x) * normal.x + (q.y - origin.y) * normal.y;
          // Half-open, so a corner on the line counts once.
          if ((sp > 0) == (sq > 0)) continue;
          double f = sp / (sp - sq);
          Point x{p.x + (q.x - p.x) * f, p.y + (q.y - p.y) * f};
          cuts.push_back((x.x - origin.x) * dir.x + (x.y - origin.y) * dir.y);
        }
      std::sort(cuts.begin(), cuts.end());
      for (size_t i = 0; i + 1 < cuts.size(); i += 2) {
        Point a{origin.x + dir.x * cuts[i], origin.y + dir.y * cuts[i]};
        Point b{origin.x + dir.x * cuts[i + 1], origin.y + dir.y * cuts[i + 1]};
        // The dashes keep their place on the line, wherever it is cut.
        DashLine(a, b, line.dashes, cuts[i], look, out);
        if (out.size() - begin > kMostPieces) {
          out.resize(begin);
          return false;
        }
      }
    }
  }
  return whole;
}

}  // namespace sb::cad::view
