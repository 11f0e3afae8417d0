#pragma once
// A property cell of a data row read against the reference's current value:
// a property changes only when its cell says something new. A cell that
// shows what the export writes for the current value, an empty cell and a
// value nothing reads leave the property as it is, so a round trip without
// edits changes nothing, at any precision and in every unit system.
#include <array>
#include <optional>
#include <string>

#include "cmd/cmdsbond.h"
#include "com/variant.h"

// What a property cell says against the current value: a new value, or
// nothing, and then whether that is because no conversion reads the cell
// (the person wrote something the import refuses) rather than because the
// cell leaves the value as it is.
struct CellChange {
  std::optional<double> value;
  bool refused = false;
};

// The new coordinate a cell gives. Under JTSK the cell shows a negative
// coordinate negated (as the export wrote it), so a new value for a
// coordinate that is negative now is negated back.
CellChange NewCoordinate(const VARIANT& cell, double current, bool jtsk);

// The new scale factor a cell gives.
CellChange NewScale(const VARIANT& cell, double current);

// The new rotation (radians) a cell gives: a text in the drawing's angle
// units, or a plain number of degrees.
CellChange NewRotation(const VARIANT& cell, double current);

// The property cells of one data row, as the row's header columns found
// them (the values belong to the caller and stay valid meanwhile).
struct PropertyCells {
  std::array<const VARIANT*, 3> point{};  // X, Y, Z
  int coordinates = 0;                     // coordinate columns read
  std::array<const VARIANT*, 3> scale{};
  int scales = 0;                          // scale columns read, at most 3
  const VARIANT* rotation = nullptr;
  std::optional<std::wstring> layer;       // the layer cell's text
};

// The property changes of the row for the reference of `handle`, read
// against its current insertion point, scale, rotation and layer: the point
// only when the row has all three coordinate columns and one of them says
// something new (the others keep their exact values), the scale likewise,
// the rotation and the layer when their cells say something new. Nothing
// for a handle of no block reference: the drawing's write then refuses the
// row as it did. Answers how many of the cells read were refused.
int AddPropertyChanges(const ACHAR* handle, const PropertyCells& cells, bool jtsk, ReferenceChanges& changes);
