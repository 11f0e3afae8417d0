// Shapes of the entities the database keeps as the file stated them.
#include <algorithm>
#include <cmath>
#include <cwctype>
#include <numbers>

#include "base/text.h"
#include "dashes.h"
#include "shapes.h"

namespace sb::cad::view {

using sb::cad::dxf::Tag;

namespace {

constexpr double kPi = std::numbers::pi;

double Num(const Tag& t) { return t.AsDouble(); }

// The first value of a code, or `fallback`.
double Value(std::span<const Tag> tags, int code, double fallback = 0) {
  // The scan stops at the first match, so a code that repeats, such as the vertices of a polyline,
  // has to be read by walking the tags in order instead.
  for (const Tag& t : tags)
    if (t.code == code) return Num(t);
  // A missing code and a stated value equal to the fallback look the same to the caller; where the
  // difference matters, as in Solid and MText, the tags are searched for the code itself.
  return fallback;
}

// Takes the first tag of the code and converts it from UTF-8; without one the text is empty.
std::wstring TextValue(std::span<const Tag> tags, int code) {
  for (const Tag& t : tags)
    if (t.code == code) return sb::FromUtf8(t.value);
  return {};
}

// The y of a point has the code of its x plus 10, so 10 pairs with 20 and 11 with 21. A missing
// coordinate reads as 0.
Point PointOf(std::span<const Tag> tags, int code) { return {Value(tags, code), Value(tags, code + 10)}; }

// Entities in object coordinates seen from below (extrusion -z) are mirrored in x.
bool Mirrored(std::span<const Tag> tags) { return Value(tags, 230, 1.0) < 0; }
// Mirroring reverses the sense of rotation, so callers must also turn round bulge signs and line
// angles, or mirror the points after the curve is built.
Point Ocs(Point p, bool mirrored) { return mirrored ? Point{-p.x, p.y} : p; }

// The closed flag alone states the closing segment; no copy of the first point is added here.
Shape Path(std::vector<Point> points, bool closed) {
  Shape s;
  s.kind = Shape::Kind::Path;
  s.points = std::move(points);
  s.closed = closed;
  return s;
}

void Circle(std::span<const Tag> tags, std::vector<Shape>& out) {
  bool m = Mirrored(tags);
  std::vector<Point> pts;
  // A circle is symmetric, so mirroring its centre is enough.
  ArcPoints(Ocs(PointOf(tags, 10), m), Value(tags, 40), 0, 2 * kPi, pts);
  out.push_back(Path(std::move(pts), true));
}

void Arc(std::span<const Tag> tags, std::vector<Shape>& out) {
  bool m = Mirrored(tags);
  double a0 = Value(tags, 50) * kPi / 180, a1 = Value(tags, 51) * kPi / 180;
  // The 4π keeps the dividend positive for angles between 0 and 360 degrees: from 350 to 10 it is
  // -340 + 720 = 380, which leaves a sweep of 20.
  double sweep = std::fmod(a1 - a0 + 4 * kPi, 2 * kPi);
  // Equal start and end angles leave 0 here and mean a full turn.
  if (sweep <= 0) sweep += 2 * kPi;
  std::vector<Point> pts;
  // The arc is built in object coordinates and its points mirrored afterwards, so the angles need
  // no change of their own.
  ArcPoints(PointOf(tags, 10), Value(tags, 40), a0, sweep, pts);
  if (m)
    for (auto& p : pts) p = Ocs(p, true);
  out.push_back(Path(std::move(pts), false));
}

void Ellipse(std::span<const Tag> tags, std::vector<Shape>& out) {
  Point c = PointOf(tags, 10), major = PointOf(tags, 11);
  // The limits are ellipse parameters in radians, not degrees as in an arc; without them the
  // ellipse is whole.
  double ratio = Value(tags, 40, 1), t0 = Value(tags, 41, 0), t1 = Value(tags, 42, 2 * kPi);
  // Seen from below the parameter runs the other way, so the limits change places and sign: 0 to
  // π/2 becomes -π/2 to 0. The centre and the major axis are used as stated.
  if (Value(tags, 230, 1.0) < 0) std::swap(t0, t1), t0 = -t0, t1 = -t1;
  // The minor axis is the major one turned left by 90 degrees and scaled: (4, 0) with ratio 0.5
  // gives (0, 2).
  Point minor{-major.y * ratio, major.x * ratio};
  double sweep = t1 - t0;
  while (sweep <= 0) sweep += 2 * kPi;
  // The steps follow the sweep, 72 for a full turn and at least 8: a sweep of 2 radians gives 22.
  int n = std::max(8, static_cast<int>(72 * sweep / (2 * kPi)));
  std::vector<Point> pts;
  for (int i = 0; i <= n; ++i) {
    double t = t0 + sweep * i / n;
    pts.push_back({c.x + std::cos(t) * major.x + std::sin(t) * minor.x, c.y + std::cos(t) * major.y + std::sin(t) * minor.y});
  }
  // The limits come from decimal text, so a full turn is recognised within a tolerance and not by
  // equality.
  bool full = std::abs(sweep - 2 * kPi) < 1e-9;
  out.push_back(Path(std::move(pts), full));
}

void Lwpolyline(std::span<const Tag> tags, std::vector<Shape>& out) {
  bool m = Mirrored(tags);
  std::vector<Point> vertices;
  std::vector<double> bulges;
  // The order of the tags carries the meaning: each 10 opens a vertex, and the 20 and 42 after it
  // belong to that vertex. A 20 or 42 before the first 10 is ignored.
  for (const Tag& t : tags) {
    if (t.code == 10) {
      vertices.push_back({Num(t), 0});
      // A bulge of 0 is added with each vertex to keep both lists the same length; a 42 that
      // follows overwrites it.
      bulges.push_back(0);
    } else if (t.code == 20 && !vertices.empty()) {
      vertices.back().y = Num(t);
    } else if (t.code == 42 && !bulges.empty()) {
      bulges.back() = Num(t);
    }
  }
  // Vertices and bulges must be mirrored together and before BulgedPoints, or the arcs would bow
  // to the wrong side of their chords.
  for (auto& v : vertices) v = Ocs(v, m);
  if (m)
    for (auto& b : bulges) b = -b;
  int flags = static_cast<int>(Value(tags, 70));
  bool closed = (flags & 1) != 0;
  std::vector<Point> pts;
  std::vector<std::uint32_t> corners;
  BulgedPoints(vertices, bulges, closed, pts, &corners);
  Shape s = Path(std::move(pts), closed);
  // Without linetype generation (128) the pattern starts anew at each vertex.
  if (!(flags & 128)) s.breaks = std::move(corners);
  out.push_back(std::move(s));
}

void Polyline(const std::vector<std::vector<Tag>>& records, std::vector<Shape>& out) {
  int flags = static_cast<int>(Value(records[0], 70));
  if (flags & (16 | 64)) {
    // Meshes and face sets: their vertices joined, a hint of the surface.
    std::vector<Point> pts;
    for (size_t i = 1; i < records.size(); ++i)
      if (!(static_cast<int>(Value(records[i], 70)) & 128) || (flags & 16)) pts.push_back(PointOf(records[i], 10));
    for (const Point& p : pts) {
      Shape dot;
      dot.kind = Shape::Kind::Dot;
      dot.points = {p};
      out.push_back(dot);
    }
    return;
  }
  // A 3D polyline (8) states its vertices in world coordinates, so its extrusion is not applied.
  bool m = !(flags & 8) && Mirrored(records[0]);
  std::vector<Point> vertices;
  std::vector<double> bulges;
  for (size_t i = 1; i < records.size(); ++i) {
    // The next line reads the record's first tag, so an empty record must be passed over first.
    if (records[i].empty()) continue;
    if (records[i][0].value != "VERTEX") continue;
    // A spline's frame points are not on the curve.
    if (static_cast<int>(Value(records[i], 70)) & 16) continue;
    vertices.push_back(Ocs(PointOf(records[i], 10), m));
    // The sign of a bulge is its turning sense, which mirroring reverses.
    bulges.push_back(m ? -Value(records[i], 42) : Value(records[i], 42));
  }
  std::vector<Point> pts;
  std::vector<std::uint32_t> corners;
  BulgedPoints(vertices, bulges, (flags & 1) != 0, pts, &corners);
  Shape s = Path(std::move(pts), (flags & 1) != 0);
  if (!(flags & 128)) s.breaks = std::move(corners);
  out.push_back(std::move(s));
}

// A B-spline (rational when weights are given) sampled along its knots.
void SplinePoints(int degree, const std::vector<double>& knots, const std::vector<Point>& control,
                  const std::vector<double>& weights, std::vector<Point>& out) {
  size_t n = control.size();
  // A valid knot list has one knot per control point plus degree + 1, so a cubic with 4 points
  // needs 8. Anything else falls back to the control polygon, which also keeps the indexing below
  // within the lists. This path replaces `out` while the sampling below appends, so callers pass
  // it empty.
  if (degree < 1 || n < 2 || knots.size() != n + static_cast<size_t>(degree) + 1) {
    out = control;
    return;
  }
  // De Boor's algorithm on weighted coordinates: the points are multiplied by their weights,
  // blended together with them, and divided by the blended weight at the end.
  auto at = [&](double u) {
    // Finds the knot span that holds u. The search stops at n - 1, so the end parameter u1 still
    // falls into the last span instead of running past it.
    size_t k = static_cast<size_t>(degree);
    while (k + 1 < n && knots[k + 1] <= u) ++k;
    std::vector<Point> d(static_cast<size_t>(degree) + 1);
    std::vector<double> w(static_cast<size_t>(degree) + 1);
    for (int j = 0; j <= degree; ++j) {
      // Just the degree + 1 control points from k - degree to k influence the curve in this span.
      size_t i = k - static_cast<size_t>(degree) + static_cast<size_t>(j);
      // A control point without a stated weight counts as 1, so an empty list gives a plain
      // B-spline.
      double wi = i < weights.size() ? weights[i] : 1.0;
      d[static_cast<size_t>(j)] = {control[i].x * wi, control[i].y * wi};
      w[static_cast<size_t>(j)] = wi;
    }
    // Each round blends neighbours in place. The index j runs downwards because d[j - 1] must
    // still hold the previous round's value when d[j] is computed.
    for (int r = 1; r <= degree; ++r)
      for (int j = degree; j >= r; --j) {
        size_t i = k - static_cast<size_t>(degree) + static_cast<size_t>(j);
        double den = knots[i + static_cast<size_t>(degree) - static_cast<size_t>(r) + 1] - knots[i];
        // Repeated knots make the span zero wide; the factor 0 then takes the left point and
        // avoids dividing by zero.
        double a = den == 0 ? 0 : (u - knots[i]) / den;
        auto& dj = d[static_cast<size_t>(j)];
        auto& dp = d[static_cast<size_t>(j) - 1];
        dj = {(1 - a) * dp.x + a * dj.x, (1 - a) * dp.y + a * dj.y};
        w[static_cast<size_t>(j)] = (1 - a) * w[static_cast<size_t>(j) - 1] + a * w[static_cast<size_t>(j)];
      }
    // A blended weight of 0 is replaced by 1, so that the division below stays defined.
    double wd = w[static_cast<size_t>(degree)] == 0 ? 1 : w[static_cast<size_t>(degree)];
    return Point{d[static_cast<size_t>(degree)].x / wd, d[static_cast<size_t>(degree)].y / wd};
  };
  // The curve is defined from knot `degree` to knot n: for a cubic with 4 points and knots 0 0 0 0
  // 1 1 1 1 that is 0 to 1.
  double u0 = knots[static_cast<size_t>(degree)], u1 = knots[n];
  // Eight steps per control point: 4 points give 32 steps and 33 samples, both ends included.
  int steps = static_cast<int>(n) * 8;
  for (int i = 0; i <= steps; ++i) out.push_back(at(u0 + (u1 - u0) * i / steps));
}

void Spline(std::span<const Tag> tags, std::vector<Shape>& out) {
  std::vector<double> knots, weights;
  std::vector<Point> control, fit;
  // Knots, weights and points are collected in the order stated; a y goes to the point its x
  // opened.
  for (const Tag& t : tags) {
    switch (t.code) {
      case 40: knots.push_back(Num(t)); break;
      case 41: weights.push_back(Num(t)); break;
      case 10: control.push_back({Num(t), 0}); break;
      case 20: if (!control.empty()) control.back().y = Num(t); break;
      case 11: fit.push_back({Num(t), 0}); break;
      case 21: if (!fit.empty()) fit.back().y = Num(t); break;
      default: break;
    }
  }
  std::vector<Point> pts;
  if (!control.empty()) {
    SplinePoints(static_cast<int>(Value(tags, 71, 3)), knots, control, weights, pts);
  } else {
    // Only fit points: a smooth curve through them.
    for (size_t i = 0; i + 1 < fit.size(); ++i) {
      // A Catmull-Rom segment from p1 to p2, with p0 and p3 shaping the tangents. At the ends,
      // where a neighbour is missing, the end point itself stands in for it.
      Point p0 = fit[i ? i - 1 : 0], p1 = fit[i], p2 = fit[i + 1], p3 = fit[i + 2 < fit.size() ? i + 2 : i + 1];
      // t stops short of 1 because the next segment starts at that point; the last fit point is
      // added after the loop. Three fit points thus give 2 * 8 + 1 = 17 points.
      for (int k = 0; k < 8; ++k) {
        double t = k / 8.0, t2 = t * t, t3 = t2 * t;
        auto f = [&](double a, double b, double c, double d) {
          return 0.5 * (2 * b + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t2 + (-a + 3 * b - 3 * c + d) * t3);
        };
        pts.push_back({f(p0.x, p1.x, p2.x, p3.x), f(p0.y, p1.y, p2.y, p3.y)});
      }
    }
    if (!fit.empty()) pts.push_back(fit.back());
  }
  bool closed = (static_cast<int>(Value(tags, 70)) & 1) != 0;
  // Fewer than two points make no line, so nothing is added.
  if (pts.size() >= 2) out.push_back(Path(std::move(pts), closed));
}

void Solid(std::span<const Tag> tags, std::vector<Shape>& out) {
  bool m = Mirrored(tags);
  Point a = PointOf(tags, 10), b = PointOf(tags, 11), c = PointOf(tags, 12), d = PointOf(tags, 13);
  bool hasFourth = false;
  // The code itself is looked for, since a missing fourth corner would otherwise read as (0, 0)
  // and pull the outline to the origin.
  for (const Tag& t : tags) hasFourth = hasFourth || t.code == 13;
  Shape s;
  s.kind = Shape::Kind::Fill;
  s.closed = true;
  // The corners run 1, 2, 4, 3 round the outline.
  s.points = hasFourth && (d.x != c.x || d.y != c.y) ? std::vector<Point>{a, b, d, c} : std::vector<Point>{a, b, c};
  for (auto& p : s.points) p = Ocs(p, m);
  out.push_back(s);
}

// Reads the tags with one cursor that moves forward only, because the same codes mean different
// things in the paths, the edges and the pattern. The reads below must therefore keep the order in
// which the tags are stated.
void Hatch(std::span<const Tag> tags, std::vector<Shape>& out) {
  bool m = Mirrored(tags);
  bool solid = static_cast<int>(Value(tags, 70)) == 1;
  size_t i = 0;
  while (i < tags.size() && tags[i].code != 91) ++i;
  if (i == tags.size()) return;
  long paths = static_cast<long>(tags[i].AsInt());
  ++i;
  // Skips to the next tag of the code, consumes it and returns its value, or 0 at the end of the
  // tags. Asking for a code that is absent would swallow everything up to a later match, so
  // optional tags are tested at the cursor instead.
  auto next = [&](int code) -> double {
    while (i < tags.size() && tags[i].code != code) ++i;
    return i < tags.size() ? Num(tags[i++]) : 0;
  };
  std::vector<std::vector<Point>> loops;
  std::vector<int> kinds;  // each loop's path type flags
  for (long p = 0; p < paths && i < tags.size(); ++p) {
    int type = static_cast<int>(next(92));
    std::vector<Point> pts;
    // Bit 2 marks a path stated as one polyline; other paths are a list of edges.
    if (type & 2) {
      bool bulged = next(72) != 0;
      (void)next(73);  // closed or not, a boundary is closed
      long count = static_cast<long>(next(93));
      std::vector<Point> vertices;
      std::vector<double> bulges;
      for (long v = 0; v < count && i < tags.size(); ++v) {
        // x and y are read in separate initialisers, which fixes their order; as arguments of one
        // call they could be evaluated either way round.
        double x = next(10), y = next(20);
        vertices.push_back({x, y});
        bulges.push_back(0);
        // The bulge is optional for each vertex, so it is taken just when it is the very next tag.
        if (bulged && i < tags.size() && tags[i].code == 42) bulges.back() = Num(tags[i++]);
      }
      BulgedPoints(vertices, bulges, true, pts);
    } else {
      long edges = static_cast<long>(next(93));
      for (long e = 0; e < edges && i < tags.size(); ++e) {
        int kind = static_cast<int>(next(72));
        if (kind == 1) {
          double x0 = next(10), y0 = next(20), x1 = next(11), y1 = next(21);
          // An edge starts where the one before ended, so a line adds its own start for the first
          // edge alone.
          if (pts.empty()) pts.push_back({x0, y0});
          pts.push_back({x1, y1});
        } else if (kind == 2 || kind == 3) {
          // Braced initialisers are evaluated from left to right, so x is read before y.
          Point c{next(10), next(20)};
          Point major{1, 0};
          double r = 0, ratio = 1;
          if (kind == 2) {
            r = next(40);
          } else {
            major = {next(11), next(21)};
            ratio = next(40);
          }
          double a0 = next(50) * kPi / 180, a1 = next(51) * kPi / 180;
          // The direction is read if it stands at the cursor; without it the edge runs
          // counter-clockwise.
          bool ccw = i < tags.size() && tags[i].code == 73 ? tags[i++].AsInt() != 0 : true;
          // An end angle at or before the start is carried on by full turns until the sweep is
          // positive.
          double sweep = a1 - a0;
          while (sweep <= 0) sweep += 2 * kPi;
          // A clockwise edge measures its angles clockwise, so start and sweep both change sign:
          // 30 to 90 degrees becomes -30 with a sweep of -60, ending at -90.
          if (!ccw) a0 = -a0, sweep = -sweep;
          std::vector<Point> arc;
          if (kind == 2) {
            ArcPoints(c, r, a0, sweep, arc);
          } else {
            Point minor{-major.y * ratio, major.x * ratio};
            for (int k = 0; k <= 48; ++k) {
              double t = a0 + sweep * k / 48;
              arc.push_back({c.x + std::cos(t) * major.x + std::sin(t) * minor.x, c.y + std::cos(t) * major.y + std::sin(t) * minor.y});
            }
          }
          pts.insert(pts.end(), arc.begin(), arc.end());
        } else if (kind == 4) {
          int degree = static_cast<int>(next(94));
          long knotCount = static_cast<long>(next(95)), controlCount = static_cast<long>(next(96));
          std::vector<double> knots;
          std::vector<Point> control;
          for (long k = 0; k < knotCount; ++k) knots.push_back(next(40));
          for (long k = 0; k < controlCount; ++k) {
            double x = next(10), y = next(20);
            control.push_back({x, y});
          }
          std::vector<double> weights;
          while (i < tags.size() && tags[i].code == 42) weights.push_back(Num(tags[i++]));
          std::vector<Point> curve;
          SplinePoints(degree, knots, control, weights, curve);
          pts.insert(pts.end(), curve.begin(), curve.end());
        }
      }
    }
    // The source boundary objects of the path.
    if (i < tags.size() && tags[i].code == 97) {
      // The references are skipped by their count and stop early at another code, which leaves the
      // cursor at the next path.
      long refs = static_cast<long>(tags[i++].AsInt());
      for (long r = 0; r < refs && i < tags.size() && tags[i].code == 330; ++r) ++i;
    }
    // Edges and bulges were evaluated in object coordinates, so mirroring the finished points is
    // enough here.
    for (auto& pt : pts) pt = Ocs(pt, m);
    // A loop and its flags are added together or not at all, because the style filter below looks
    // both up by the same index.
    if (pts.size() >= 2) {
      loops.push_back(std::move(pts));
      kinds.push_back(type);
    }
  }
  // The style: 0 every island alternates, 1 only the outermost area (the
  // external and outermost loops), 2 islands ignored (the external ones).
  size_t style = i;
  while (style < tags.size() && tags[style].code != 75) ++style;
  int wanted = style == tags.size() ? 0 : tags[style].AsInt() == 1 ? 1 | 16 : tags[style].AsInt() == 2 ? 1 : 0;
  // The filter applies if at least one loop carries a wanted flag; otherwise a hatch whose paths
  // lack these flags would lose all its loops.
  if (wanted && std::any_of(kinds.begin(), kinds.end(), [&](int k) { return (k & wanted) != 0; })) {
    std::vector<std::vector<Point>> kept;
    for (size_t l = 0; l < loops.size(); ++l)
      if (kinds[l] & wanted) kept.push_back(std::move(loops[l]));
    loops = std::move(kept);
  }
  if (loops.empty()) return;
  if (solid) {
    // One fill of every loop, so that an island stays open.
    Shape fill = Path({}, true);
    fill.kind = Shape::Kind::Fill;
    for (auto& loop : loops) {
      // A break is the index where a further loop starts: loops of 4 and 3 points give one break
      // at 4.
      if (!fill.points.empty()) fill.breaks.push_back(static_cast<std::uint32_t>(fill.points.size()));
      fill.points.insert(fill.points.end(), loop.begin(), loop.end());
    }
    out.push_back(std::move(fill));
    return;
  }
  // The pattern's lines as the drawing states them, already scaled and
  // turned by the pattern's scale and angle.
  std::vector<PatternLine> lines;
  while (i < tags.size() && tags[i].code != 78) ++i;
  long count = i < tags.size() ? static_cast<long>(tags[i++].AsInt()) : 0;
  for (long l = 0; l < count && i < tags.size(); ++l) {
    PatternLine line;
    line.angle = next(53) * kPi / 180;
    line.base = {next(43), next(44)};
    line.offset = {next(45), next(46)};
    long dashes = static_cast<long>(next(79));
    for (long d = 0; d < dashes && i < tags.size() && tags[i].code == 49; ++d) line.dashes.push_back(Num(tags[i++]));
    if (m) {
      // Mirroring in x turns a direction a into π - a, so 30 degrees becomes 150; the base and the
      // offset are mirrored along with it.
      line.angle = kPi - line.angle;
      line.base = Ocs(line.base, true), line.offset = Ocs(line.offset, true);
    }
    lines.push_back(std::move(line));
  }
  // `out` may already hold other shapes, so the count is compared to see whether the pattern added
  // any.
  size_t before = out.size();
  bool whole = PatternShapes(loops, lines, out);
  // A pattern too dense to draw, or none at all: its outline shows where
  // the hatch is.
  if (!whole || out.size() == before)
    for (auto& loop : loops) out.push_back(Path(std::move(loop), true));
}

void MText(std::span<const Tag> tags, std::vector<Shape>& out) {
  std::wstring text;
  // A long text is split: the pieces in code 3 come first and code 1 holds the rest, so they must
  // be joined in this order before the formatting is removed, as a code may span two pieces.
  for (const Tag& t : tags)
    if (t.code == 3) text += sb::FromUtf8(t.value);
  text += TextValue(tags, 1);
  Shape s;
  s.kind = Shape::Kind::Text;
  s.lines = PlainTextLines(text);
  s.height = Value(tags, 40, 1);
  bool hasDirection = false;
  for (const Tag& t : tags) hasDirection = hasDirection || t.code == 11;
  s.angle = hasDirection ? std::atan2(Value(tags, 21), Value(tags, 11)) : Value(tags, 50);
  int attach = static_cast<int>(Value(tags, 71, 1));
  // Attachments 1 to 9 run in rows of three from the top left: 5 gives row 1 and column 1, the
  // middle. The column serves directly as the alignment: left, centre, right.
  int row = (attach - 1) / 3, col = (attach - 1) % 3;
  s.align = col;
  double spacing = s.height * 5.0 / 3.0;
  // From the top of the first line to the last baseline: 3 lines of height 3 are 5 apart, so the
  // block is 3 + 2 * 5 = 13 high. There is always at least one line.
  double blockHeight = s.height + spacing * (static_cast<double>(s.lines.size()) - 1);
  double top = row == 0 ? 0 : row == 1 ? blockHeight / 2 : blockHeight;
  // With that block of 13 the first baseline lies at -3 for a top attachment, at 3.5 for a middle
  // one and at 10 for a bottom one.
  double down = top - s.height;  // from the insertion to the first baseline, along the text's y
  Point at = PointOf(tags, 10);
  double ca = std::cos(s.angle), sa = std::sin(s.angle);
  // The text's y axis is (-sin, cos), so the shift follows the rotation of the text.
  s.points = {{at.x - sa * down, at.y + ca * down}};
  out.push_back(std::move(s));
}

}  // namespace

// The tags are applied in order and later ones win, so a true colour (420) stated after an index
// (62) replaces it.
Look LookOf(std::span<const Tag> tags) {
  Look look;
  for (const Tag& t : tags) {
    if (t.code == 100) continue;
    if (t.code == 62) {
      long index = static_cast<long>(t.AsInt());
      // 256 means by layer and 0 by block; a negative index is treated as by layer too. Just the
      // remaining indices are looked up as colours.
      look.byLayer = index == 256 || index < 0;
      look.byBlock = index == 0;
      if (!look.byLayer && !look.byBlock) look.colour = ColourOfIndex(static_cast<int>(index));
    } else if (t.code == 420) {
      look.byLayer = look.byBlock = false;
      look.colour = static_cast<Rgb>(t.AsInt()) & 0xFFFFFF;
    } else if (t.code == 370) {
      long w = static_cast<long>(t.AsInt());
      // Weights are stated in hundredths of a millimetre, so 25 becomes 0.25; each negative value
      // ends as -1, by layer.
      look.weight = w >= 0 ? static_cast<float>(w) / 100.0f : -1;
    } else if (t.code == 60) {
      look.invisible = t.AsInt() != 0;
    } else if (t.code == 6) {
      look.linetype = sb::FromUtf8(t.value);
      for (auto& c : look.linetype) c = static_cast<wchar_t>(std::towupper(c));
      // A stated BYLAYER is stored as the empty name, so the caller has one case to test. The
      // upper-casing above makes the comparison independent of the stated case.
      if (look.linetype == L"BYLAYER") look.linetype.clear();
    } else if (t.code == 48) {
      look.linetypeScale = t.AsDouble();
    }
  }
  return look;
}

// Dispatches on the entity type and appends to `out`; a type not listed adds nothing. `records[0]`
// must be the entity's own tags, and the later records are used by polylines alone.
void TagShapes(std::string_view type, const std::vector<std::vector<Tag>>& records, std::vector<Shape>& out,
               std::wstring& blockName) {
  if (records.empty()) return;
  std::span<const Tag> tags = records[0];
  if (type == "LINE") {
    out.push_back(Path({PointOf(tags, 10), PointOf(tags, 11)}, false));
  } else if (type == "CIRCLE") {
    Circle(tags, out);
  } else if (type == "ARC") {
    Arc(tags, out);
  } else if (type == "ELLIPSE") {
    Ellipse(tags, out);
  } else if (type == "LWPOLYLINE") {
    Lwpolyline(tags, out);
  } else if (type == "POLYLINE") {
    Polyline(records, out);
  } else if (type == "SPLINE") {
    Spline(tags, out);
  } else if (type == "SOLID" || type == "TRACE") {
    Solid(tags, out);
  } else if (type == "HATCH") {
    Hatch(tags, out);
  } else if (type == "POINT") {
    Shape dot;
    dot.kind = Shape::Kind::Dot;
    dot.points = {PointOf(tags, 10)};
    out.push_back(dot);
  } else if (type == "TEXT") {
    int h = static_cast<int>(Value(tags, 72)), v = static_cast<int>(Value(tags, 73));
    bool m = Mirrored(tags);
    out.push_back(PlacedText(TextValue(tags, 1), Ocs(PointOf(tags, 10), m), Ocs(PointOf(tags, 11), m),
                             Value(tags, 40, 1), Value(tags, 50) * kPi / 180, Value(tags, 41, 1), h, v));
  } else if (type == "MTEXT") {
    MText(tags, out);
  } else if (type == "DIMENSION") {
    // A dimension adds no shape of its own; it hands back the name of its block, empty if none is
    // stated.
    blockName = TextValue(tags, 2);
  }
}

void ArcPoints(Point c, double r, double a0, double sweep, std::vector<Point>& out) {
  // One step for each 5 degrees and at least 4: a half turn gets 36. The sweep may be negative for
  // a clockwise arc, so its size is used. Both ends are included, which gives n + 1 points.
  int n = std::max(4, static_cast<int>(std::ceil(std::abs(sweep) / (2 * kPi) * 72)));
  for (int i = 0; i <= n; ++i) {
    double a = a0 + sweep * i / n;
    out.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
}

void BulgedPoints(const std::vector<Point>& v, const std::vector<double>& bulges, bool closed, std::vector<Point>& out,
                  std::vector<std::uint32_t>* corners) {
  size_t n = v.size();
  for (size_t i = 0; i < n; ++i) {
    // Recorded before the vertex is added, so the count is the index the vertex is about to get.
    if (corners && i > 0) corners->push_back(static_cast<std::uint32_t>(out.size()));
    out.push_back(v[i]);
    // The last vertex of an open polyline has no segment after it; in a closed one the modulo
    // below leads back to the first.
    if (i + 1 == n && !closed) break;
    const Point& a = v[i];
    const Point& b = v[(i + 1) % n];
    double bulge = i < bulges.size() ? bulges[i] : 0;
    if (bulge == 0) continue;
    // The arc between the two vertices: its sweep is four times the
    // bulge's arc tangent, its centre off the chord's middle.
    double dx = b.x - a.x, dy = b.y - a.y, chord = std::hypot(dx, dy);
    // Two vertices at the same place have no direction, and the division by the chord below would
    // fail.
    if (chord == 0) continue;
    double sweep = 4 * std::atan(bulge);
    // The signed distance from the chord's middle to the centre, along the chord's left normal.
    // For a chord of 2, a bulge of 1 gives 0 and a radius of 1, a half circle; a bulge of 0.5
    // gives 0.75 and a radius of 1.25.
    double h = chord / 2 * (1 - bulge * bulge) / (2 * bulge);
    Point c{(a.x + b.x) / 2 - dy / chord * h, (a.y + b.y) / 2 + dx / chord * h};
    double r = std::hypot(a.x - c.x, a.y - c.y);
    std::vector<Point> arc;
    ArcPoints(c, r, std::atan2(a.y - c.y, a.x - c.x), sweep, arc);
    // Both arc ends are left out: the start is already in `out`, and the next vertex or the
    // closing segment supplies the end. ArcPoints gives at least 5 points, so the trimmed range is
    // valid.
    out.insert(out.end(), arc.begin() + 1, arc.end() - 1);
  }
  // The closing corner is the first vertex again, given as an index one past the last point: a
  // closed square with straight sides yields 1, 2, 3, 4.
  if (corners && closed && n > 1) corners->push_back(static_cast<std::uint32_t>(out.size()));
}

std::vector<std::wstring> PlainTextLines(std::wstring_view s) {
  // Starts with one empty line, so `lines.back()` is valid throughout and an empty text still
  // gives one line.
  std::vector<std::wstring> lines(1);
  for (size_t i = 0; i < s.size(); ++i) {
    wchar_t c = s[i];
    // Bare braces only group formatting and are dropped; escaped ones are kept by the case below.
    if (c == L'{' || c == L'}') continue;
    // A backslash at the very end has no code after it and is kept as a character.
    if (c == L'\\' && i + 1 < s.size()) {
      wchar_t k = s[++i];
      switch (k) {
        case L'P': lines.emplace_back(); break;
        case L'~': lines.back() += L' '; break;
        case L'\\': case L'{': case L'}': lines.back() += k; break;
        // Underline, overline and strike-through switches carry no value, so just the letter is
        // consumed.
        case L'L': case L'l': case L'O': case L'o': case L'K': case L'k': break;
        case L'S': {
          // A stacked fraction: its parts side by side.
          size_t end = s.find(L';', i);
          std::wstring_view part = s.substr(i + 1, end == std::wstring_view::npos ? std::wstring_view::npos : end - i - 1);
          // The separators ^ and # become a slash: \S1^2; reads 1/2.
          for (wchar_t p : part) lines.back() += (p == L'^' || p == L'#') ? L'/' : p;
          // Leaves `i` on the semicolon, which the loop's own increment then passes; without a
          // semicolon the rest of the text belongs to the code.
          i = end == std::wstring_view::npos ? s.size() : end;
          break;
        }
        default: {
          // A code with a value up to ';' (font, height, colour, ...).
          size_t end = s.find(L';', i);
          i = end == std::wstring_view::npos ? s.size() : end;
          break;
        }
      }
      continue;
    }
    // The older %% codes: c is the diameter sign, d the degree sign and p plus-minus, in either
    // case, so 90%%d reads 90°. Other %% sequences stay as written.
    if (c == L'%' && i + 2 < s.size() && s[i + 1] == L'%') {
      wchar_t k = static_cast<wchar_t>(std::towlower(s[i + 2]));
      if (k == L'c' || k == L'd' || k == L'p') {
        lines.back() += k == L'c' ? L'\u2300' : k == L'd' ? L'\u00B0' : L'\u00B1';
        // Two characters are skipped here and the third by the loop's increment.
        i += 2;
        continue;
      }
    }
    lines.back() += c;
  }
  return lines;
}

Shape PlacedText(std::wstring text, Point position, Point alignment, double height, double angle, double width, int h,
                 int v) {
  Shape s;
  s.kind = Shape::Kind::Text;
  s.lines = PlainTextLines(text);
  s.height = height;
  s.angle = angle;
  s.width = width;
  bool atAlignment = !(h == 0 && v == 0) && h != 3 && h != 5;
  Point at = atAlignment ? alignment : position;
  // Middle (4) is centred like 1; aligned and fit start at the left, at their position.
  s.align = h == 1 || h == 4 ? 1 : h == 2 ? 2 : 0;
  // How far the anchor lies above the baseline: half the height for middle, the full height for
  // top. Bottom is treated like the baseline.
  double lift = h == 4 || v == 2 ? height / 2 : v == 3 ? height : 0;
  // Moves the anchor down across the text to the baseline: at angle 0 and height 10, a middle text
  // starts 5 below its alignment point.
  s.points = {{at.x + std::sin(angle) * lift, at.y - std::cos(angle) * lift}};
  return s;
}

Shape Placed(const Shape& shape, const Affine& place) {
  Shape s = shape;
  // Mapping the points is all that paths, fills and dots need; their breaks are indices and stay
  // valid because the number of points is unchanged.
  for (auto& p : s.points) p = place.Map(p);
  if (s.kind == Shape::Kind::Text) {
    // The lengths of the placed unit axes, thus the scale along x and along y.
    double sx = std::hypot(place.a, place.b), sy = std::hypot(place.c, place.d);
    double ca = std::cos(shape.angle), sa = std::sin(shape.angle);
    // The text's own x axis carried through: its angle and stretch.
    Point ax{place.a * ca + place.c * sa, place.b * ca + place.d * sa};
    s.angle = std::atan2(ax.y, ax.x);
    s.height = shape.height * sy;
    // The width is a factor relative to the height, so it changes by the ratio of the scales: 2 in
    // x and 1 in y keeps the height and doubles the width. A y scale of 0 leaves it unchanged.
    s.width = shape.width * (sy > 0 ? sx / sy : 1);
  }
  return s;
}

}  // namespace sb::cad::view
