#pragma once
// The texts the export writes for a reference's numbers, in the drawing's
// current units and precision. The import compares a cell with them to tell
// a value nobody edited from a new one.
#include <string>

// A distance (coordinate or scale factor) as the host formats it; "" when
// the host cannot.
std::wstring DistanceText(double value);

// An angle given in radians, as the host formats it; "" when it cannot.
std::wstring AngleText(double radians);

// A coordinate of the insertion point: under JTSK, where every coordinate is
// shown positive, a negative one is written negated.
std::wstring CoordinateText(double value, bool jtsk);
