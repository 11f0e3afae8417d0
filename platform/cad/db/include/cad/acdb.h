#pragma once
// Enumerations of the database: open modes and text alignment modes.

namespace AcDb {

// How an object is opened. Several readers at once or one writer; notify
// opens are always granted (they are for reactors and change nothing).
enum OpenMode { kForRead = 0, kForWrite = 1, kForNotify = 2 };

// Horizontal alignment of a text or attribute (DXF group 72).
enum TextHorzMode {
  kTextLeft = 0,
  kTextCenter = 1,
  kTextRight = 2,
  kTextAlign = 3,
  kTextMid = 4,
  kTextFit = 5,
};

// Vertical alignment of a text or attribute (DXF group 73/74).
enum TextVertMode {
  kTextBase = 0,
  kTextBottom = 1,
  kTextVertMid = 2,
  kTextTop = 3,
};

}  // namespace AcDb
