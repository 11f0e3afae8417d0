#pragma once
// How the import reads one cell's value as a number or a text.
#include <string>

#include "com/variant.h"

// What a number cell is read as: an angle (rotation) or a distance
// (coordinates and scale factors), which decides how a text in the host's
// feet-and-inches or degrees-minutes-seconds notation is read.
enum class CellQuantity { Angle, Distance };

// What CellToDouble made of the value.
enum class CellReading {
  None,     // nothing usable: the double is unchanged
  Number,   // a plain number (for an angle: degrees, still to be turned into radians)
  Radians,  // an angle text the host converted to radians already
};

// Fills `number` from a cell value: 8- and 4-byte reals and 16- and 32-bit
// integers as they are; a text with a double quote after its first character
// through the host's conversion in the drawing's units (angles: acdbAngToF,
// radians; distances: acdbDisToF), any other text as its leading decimal
// number (0 when there is none). Empty, boolean, date and error values, and
// texts the host cannot read, leave it unchanged.
CellReading CellToDouble(const VARIANT& value, double& number, CellQuantity quantity = CellQuantity::Angle);

// The platform's standard conversion of a value to text (an empty cell gives
// ""): S_OK, or the conversion's failure (DISP_E_TYPEMISMATCH for an error
// value) with `text` unchanged.
[[nodiscard]] HRESULT CellToText(const VARIANT& value, std::wstring& text);
