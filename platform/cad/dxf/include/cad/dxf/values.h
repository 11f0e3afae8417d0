#pragma once
// The values of modelled records as the database holds them, read from a
// record through the attribute table. The loader sets these on new objects,
// and the writer reads them again from the original tags to tell which values
// an object changed since: both sides go through the same function, so a value
// nobody touched compares equal, exactly.
//
// Conversions: points of INSERT, ATTRIB and ATTDEF are object coordinates in
// the file and world coordinates in the database (the arbitrary-axis
// algorithm, skipped for the default normal so that values stay exact);
// angles are degrees in the file and radians in the database.
#include <cstdint>
#include <string>

#include "cad/dxf/class_table.h"
#include "cad/dxf/text_codec.h"
#include "cad/geometry.h"

namespace sb::cad::dxf {

double DegreesToRadians(double degrees);
// The shortest decimal text of degrees that reads back as exactly `radians`.
std::string FormatRadiansAsDegrees(double radians);

AcGePoint3d OcsToWcs(const AcGePoint3d& p, const AcGeVector3d& normal);
AcGePoint3d WcsToOcs(const AcGePoint3d& p, const AcGeVector3d& normal);

struct InsertValues {
  std::wstring block;
  AcGePoint3d position;
  AcGeScale3d scale{1.0, 1.0, 1.0};
  double rotation = 0;
  AcGeVector3d normal{0, 0, 1};
  int columns = 1, rows = 1;
  double column_spacing = 0, row_spacing = 0;
  bool minsert = false;  // rows or columns beyond one, or the MINSERT subclass
};
InsertValues ReadInsert(const FieldMap& map, const TextCodec& codec);

struct TextValues {
  std::wstring text, tag, prompt;
  AcGePoint3d position, alignment;
  AcGeVector3d normal{0, 0, 1};
  double height = 1, rotation = 0, width = 1, oblique = 0;
  int horizontal = 0, vertical = 0;
  bool mirror_x = false, mirror_y = false;
  int flags = 0;  // 1 invisible, 2 constant, 4 verify, 8 preset
  int field_length = 0;
};
TextValues ReadText(const FieldMap& map, const TextCodec& codec);

}  // namespace sb::cad::dxf
