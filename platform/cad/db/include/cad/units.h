#pragma once
// Conversions between numbers and the texts a user reads and types, in the
// drawing's units.
//
// Linear units: 1 scientific "1.2500E+01", 2 decimal "12.5000", 3 engineering
// (feet and decimal inches) 1'-0.5000", 4 architectural (feet and fractional
// inches) 1'-0 1/2", 5 fractional "12 1/2". Precision is the number of
// decimal places (0 to 8); for architectural and fractional units it is the
// denominator's power of two (4: sixteenths). Engineering and architectural
// values are inches; a foot is 12.
//
// Angle units: 0 degrees "45.0000", 1 degrees/minutes/seconds 45d30'0", 2
// grads "50.0000g", 3 radians "0.7854r", 4 surveyor's bearings N 45d30' E.
// Precision: decimal places for 0, 2 and 3; for 1 and 4 it picks the fields
// (0: degrees, 1-2: and minutes, 3-4: and seconds, 5-8: seconds with 1-4
// decimals).
//
// unit or prec -1 means the working database's LUNITS/LUPREC or
// AUNITS/AUPREC (the host's defaults 2/4 and 0/0 without one). Angle texts
// are written and read relative to ANGBASE and in the ANGDIR sense of the
// working database, as the host does; surveyor's bearings are absolute
// directions (north is +y) and ignore both.
//
// Zero handling is the host's default (DIMZIN 0): decimals keep trailing
// zeros, feet-and-inch values drop zero feet (6") but keep zero inches
// (1'-0"). When the working database's DIMZIN has bit 8 set, trailing
// decimal zeros go ("12.5"), bit 4 drops a leading zero ("0.5" -> ".5").
//
// Texts are always in the form UNITMODE 0 gives (1'-0 1/2", N 45d E); the
// input form of UNITMODE 1 (1'0-1/2") is read but not written.
//
// Results: RTNORM, or RTERROR for a bad unit or precision, a value that is not
// finite, a null buffer or text, or a text that does not read as a value.
#include <cstddef>

#include "cad/adesk.h"
#include "cad/adscodes.h"

// str must hold at least 512 characters (no text written is longer); the
// sized forms refuse a smaller buffer with RTERROR.
int acdbRToS(ads_real value, int unit, int prec, ACHAR* str);
int acdbRToS(ads_real value, int unit, int prec, ACHAR* str, std::size_t strLength);
int acdbAngToS(ads_real value, int unit, int prec, ACHAR* str);
int acdbAngToS(ads_real value, int unit, int prec, ACHAR* str, std::size_t strLength);

// Reads a distance or angle written in the given unit (-1: the drawing's).
// As the host, a reader also takes the plainer forms of its unit: decimal
// and scientific numbers in every linear unit, feet and inches in 3 and 4,
// fractions "1/2" and mixed numbers "12 1/2" in 4 and 5; leading and trailing
// blanks are ignored. Angles: a plain number in every unit is read in that
// unit (degrees for 1 and 4).
int acdbDisToF(const ACHAR* str, int unit, ads_real* value);
int acdbAngToF(const ACHAR* str, int unit, ads_real* value);
