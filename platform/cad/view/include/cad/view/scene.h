#pragma once
// What the drawing view shows of one space (model space or a layout): the
// space's entities as flat 2D shapes in world coordinates, ready for any
// painter, with their extents for culling and picking. Nothing here draws.
//
// Entities the database models (references, attributes, texts) are read
// through the database, so a change made by a command shows; the others
// (lines, polylines, circles, arcs, ellipses, splines, hatches, solids,
// points, multiline texts, dimensions) come from the tags the drawing was
// read from. A block's geometry is built once and shared by every
// reference to it; its nested references are flattened into it.
//
// Colours: the entity's own (an index of the 256-colour table or a true
// colour), else its layer's; "by block" takes the colour of the reference
// that shows it. Entities on frozen or switched-off layers are left out, as
// are invisible attributes.
//
// Linetypes: an entity's paths are cut into the dashes of its linetype (its
// own, its layer's, or "by block" the showing reference's), the pattern's
// lengths times the drawing's LTSCALE and the entity's own scale (CELTSCALE
// for one made since the drawing was read, as the host gives it). The
// pattern runs on through a path's corners. A block whose lines are "by
// block" is built once for each style of reference showing it. Hatches show
// their pattern lines clipped to their loops (or their fill), islands as the
// hatch's style says (alternating, only the outermost area, or ignored); a
// pattern too dense to draw shows its outline instead.
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "cad/dbmain.h"

namespace sb::cad::view {

struct Point {
  double x = 0, y = 0;
};

struct Box {
  double x0 = std::numeric_limits<double>::infinity(), y0 = x0;
  double x1 = -std::numeric_limits<double>::infinity(), y1 = x1;
  bool Empty() const { return x1 < x0 || y1 < y0; }
  void Add(Point p);
  void Add(const Box& b);
  bool Intersects(const Box& b) const { return !(b.x0 > x1 || b.x1 < x0 || b.y0 > y1 || b.y1 < y0); }
  bool Inside(const Box& b) const { return x0 >= b.x0 && x1 <= b.x1 && y0 >= b.y0 && y1 <= b.y1; }
  bool Contains(Point p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
  Box Inflated(double d) const { return Box{x0 - d, y0 - d, x1 + d, y1 + d}; }
};

// x' = a x + c y + e, y' = b x + d y + f.
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  Point Map(Point p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
  Affine Then(const Affine& o) const;  // this first, then o
  double Scale() const;                // the mean length a unit becomes
};

// 0x00RRGGBB.
using Rgb = std::uint32_t;
// The colour of an index of the 256-colour table (1..255; 7 is shown
// light on a dark background and dark on a light one: kForeground).
constexpr Rgb kForeground = 0xFF000000;
Rgb ColourOfIndex(int index);

struct Shape {
  enum class Kind : std::uint8_t { Path, Fill, Text, Dot };
  Kind kind = Kind::Path;
  bool closed = false;
  bool byBlock = false;  // takes the showing reference's colour
  Rgb colour = kForeground;
  float weight = 0;      // line weight in millimetres (0: the thinnest)
  std::vector<Point> points;  // Text: the first line's left base point
  // Fill: where each further outline of the points begins (an island of a
  // hatch is an outline inside another; the even-odd rule leaves it open).
  // Path: the points where a linetype's pattern starts anew (a polyline's
  // vertices, unless it asks for one pattern along its whole length).
  std::vector<std::uint32_t> breaks;
  // Text only: lines of plain text, letter height, angle of the baseline
  // (radians), width factor, alignment (0 left, 1 centre, 2 right).
  std::vector<std::wstring> lines;
  double height = 0, angle = 0, width = 1;
  int align = 0;
  Box Extent() const;
};

struct BlockGeometry {
  std::vector<Shape> shapes;  // in the block's coordinates, base point at 0,0
  Box box;
};

// One entity of the space.
struct Item {
  AcDbObjectId id;
  const BlockGeometry* block = nullptr;  // a reference's (or a dimension's) block
  std::vector<Affine> places;            // where the block shows (several for a MINSERT)
  std::vector<Shape> own;                // the entity's shapes (a reference's attributes)
  Rgb colour = kForeground;              // what "by block" means for its block's shapes
  Box box;                               // world extent
  std::uint64_t version = 0;             // what the database's change count was when built
};

class Scene {
 public:
  // The space's entities (space: a block table record id).
  Scene(AcDbDatabase& db, AcDbObjectId space);
  ~Scene();

  const std::vector<Item>& items() const { return items_; }
  const Box& extents() const { return extents_; }
  AcDbObjectId space() const { return space_; }
  // Builds again when the database changed since (its change count): the
  // entities whose object or attributes changed, and everything when the
  // layers or blocks did. True when something was rebuilt.
  bool Refresh();
  // The entity nearest to the point within `tolerance` (world units), or
  // null; an entity whose lines pass closer wins over one whose box only
  // holds the point.
  AcDbObjectId Pick(Point p, double tolerance) const;
  // Entities wholly inside the box, or (crossing) touching it.
  std::vector<AcDbObjectId> Within(const Box& box, bool crossing) const;

 private:
  void BuildAll();
  void BuildItem(AcDbObjectId id, Item& item);
  std::uint64_t LayersVersion() const;

  struct Context;
  AcDbDatabase& db_;
  AcDbObjectId space_;
  std::unique_ptr<Context> context_;
  std::vector<Item> items_;
  Box extents_;
  std::uint64_t dbVersion_ = 0, layersVersion_ = 0;
};

}  // namespace sb::cad::view
