#pragma once
// How the import reads one cell's value as a number or a text.
#include <string>

#include "com/variant.h"

// What a number cell is read as: an angle (rotation) or a distance
// (coordinates and scale factors), which decides which of the host's
// conversions reads a text.
enum class CellQuantity { Angle, Distance };

// What CellToDouble made of the value.
enum class CellReading {
  None,     // nothing usable: the double is unchanged
  Number,   // a plain number (for an angle: degrees, still to be turned into radians)
  Radians,  // an angle text the host converted to radians already
};

// Fills `number` from a cell value: 8- and 4-byte reals and 16- and 32-bit
// integers as they are; a text first through the host's conversion in the
// drawing's units (angles: acdbAngToF, radians; distances: acdbDisToF), so
// that every notation the export writes reads back ("1'", "10 1/8",
// "33.3333g", "N 60d E"), and otherwise as its leading decimal number.
// Empty, boolean, date and error values, texts with no number at all and
// values that are not finite leave it unchanged.
CellReading CellToDouble(const VARIANT& value, double& number, CellQuantity quantity = CellQuantity::Angle);

// The platform's standard conversion of a value to text (an empty cell gives
// ""): S_OK, or the conversion's failure (DISP_E_TYPEMISMATCH for an error
// value) with `text` unchanged.
[[nodiscard]] HRESULT CellToText(const VARIANT& value, std::wstring& text);
