#pragma once
// Shapes of single entities: from the tags a drawing stated (the entities
// the database does not model) and from the database's texts; and the
// curve helpers they share.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cad/dxf/tag_reader.h"
#include "cad/view/scene.h"

namespace sb::cad::view {

// What every entity states for its look: its colour (nullopt-like: byLayer)
// and line weight; the layer's colour and weight fill the gaps.
struct Look {
  bool byLayer = true, byBlock = false;
  Rgb colour = kForeground;
  float weight = -1;  // -1: by layer
  bool invisible = false;
  std::wstring linetype;  // upper case; empty: by layer
  double linetypeScale = 1;
};
Look LookOf(std::span<const sb::cad::dxf::Tag> tags);

// The shapes of an entity the database keeps as tags (records: its own,
// then its vertices), in world coordinates; the look is applied by the
// caller. `blockName` gets the block a dimension shows through.
void TagShapes(std::string_view type, const std::vector<std::vector<sb::cad::dxf::Tag>>& records, std::vector<Shape>& out,
               std::wstring& blockName);

// The points of an arc (angles in radians, counter-clockwise from a0 by sweep).
void ArcPoints(Point centre, double radius, double a0, double sweep, std::vector<Point>& out);
// A polyline's vertices with bulges, as points; `corners` gets where each
// vertex after the first is among them (the closing one of a closed
// polyline as the points' count).
void BulgedPoints(const std::vector<Point>& vertices, const std::vector<double>& bulges, bool closed,
                  std::vector<Point>& out, std::vector<std::uint32_t>* corners = nullptr);

// Multiline-text formatting codes removed: the plain lines.
std::vector<std::wstring> PlainTextLines(std::wstring_view formatted);

// A single-line text as placed by its alignment: h 0 left, 1 centre,
// 2 right, 3 aligned, 4 middle, 5 fit; v 0 baseline, 1 bottom, 2 middle,
// 3 top. Every alignment but left/baseline places the text at its
// alignment point (aligned and fit: at the position).
Shape PlacedText(std::wstring text, Point position, Point alignment, double height, double angle, double width, int h,
                 int v);

// A shape carried through a placement (a block's into the world).
Shape Placed(const Shape& shape, const Affine& place);

}  // namespace sb::cad::view
