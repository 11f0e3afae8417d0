#include "cad/dxf/values.h"

#include <charconv>
#include <cmath>
#include <numbers>

#include "cad/dxf/number_format.h"
#include "cad/dxf/tag_reader.h"

namespace sb::cad::dxf {

double DegreesToRadians(double degrees) { return degrees * std::numbers::pi / 180.0; }

std::string FormatRadiansAsDegrees(double radians) {
  double degrees = radians * 180.0 / std::numbers::pi;
  // The host stores degrees; a user who typed 30 degrees expects to see 30.0
  // in the file, not its radians taken back with a rounding error.
  // (to_chars with a precision writes what "%.*g" writes, without the
  // locale and format parsing of printf: a save of many turned references
  // formats an angle for each of their attributes.)
  for (int digits = 1; digits <= 17; ++digits) {
    char buf[40];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, degrees, std::chars_format::general, digits);
    if (ec != std::errc()) break;
    auto back = ParseDouble(std::string_view(buf, static_cast<std::size_t>(end - buf)));
    if (back && DegreesToRadians(*back) == radians) return FormatDouble(*back);
  }
  return FormatDouble(degrees);
}

namespace {
bool IsDefaultNormal(const AcGeVector3d& n) { return n.x == 0 && n.y == 0 && n.z == 1; }
}  // namespace

AcGePoint3d OcsToWcs(const AcGePoint3d& p, const AcGeVector3d& normal) {
  if (IsDefaultNormal(normal)) return p;
  return AcGeMatrix3d::planeToWorld(normal) * p;
}

AcGePoint3d WcsToOcs(const AcGePoint3d& p, const AcGeVector3d& normal) {
  if (IsDefaultNormal(normal)) return p;
  return AcGeMatrix3d::worldToPlane(normal) * p;
}

namespace {
AcGeVector3d Normal(const FieldMap& m) {
  AcGeVector3d n(m.Double(FieldId::kNormalX), m.Double(FieldId::kNormalY), m.Double(FieldId::kNormalZ));
  if (n.x == 0 && n.y == 0 && n.z == 0) return {0, 0, 1};
  return n;
}
}  // namespace

InsertValues ReadInsert(const FieldMap& m, const TextCodec& codec) {
  InsertValues v;
  v.block = codec.Decode(m.Text(FieldId::kBlockName));
  v.normal = Normal(m);
  v.position = OcsToWcs({m.Double(FieldId::kPosX), m.Double(FieldId::kPosY), m.Double(FieldId::kPosZ)},
                        v.normal);
  v.scale = {m.Double(FieldId::kScaleX), m.Double(FieldId::kScaleY), m.Double(FieldId::kScaleZ)};
  v.rotation = DegreesToRadians(m.Double(FieldId::kRotation));
  v.columns = static_cast<int>(m.Int(FieldId::kColumns));
  v.rows = static_cast<int>(m.Int(FieldId::kRows));
  v.column_spacing = m.Double(FieldId::kColumnSpacing);
  v.row_spacing = m.Double(FieldId::kRowSpacing);
  v.minsert = v.columns > 1 || v.rows > 1;
  return v;
}

TextValues ReadText(const FieldMap& m, const TextCodec& codec) {
  TextValues v;
  v.text = codec.Decode(m.Text(FieldId::kText));
  v.tag = codec.Decode(m.Text(FieldId::kTag));
  v.prompt = codec.Decode(m.Text(FieldId::kPrompt));
  v.normal = Normal(m);
  v.position = OcsToWcs({m.Double(FieldId::kPosX), m.Double(FieldId::kPosY), m.Double(FieldId::kPosZ)},
                        v.normal);
  // Without its own alignment point a text is placed by its position alone.
  v.alignment = m.Has(FieldId::kAlignX)
                    ? OcsToWcs({m.Double(FieldId::kAlignX), m.Double(FieldId::kAlignY),
                                m.Double(FieldId::kAlignZ)},
                               v.normal)
                    : v.position;
  v.height = m.Double(FieldId::kHeight);
  v.rotation = DegreesToRadians(m.Double(FieldId::kRotation));
  v.width = m.Double(FieldId::kWidth);
  v.oblique = DegreesToRadians(m.Double(FieldId::kOblique));
  v.horizontal = static_cast<int>(m.Int(FieldId::kHorzAlign));
  v.vertical = static_cast<int>(m.Int(FieldId::kVertAlign));
  int generation = static_cast<int>(m.Int(FieldId::kGeneration));
  v.mirror_x = generation & 2;
  v.mirror_y = generation & 4;
  v.flags = static_cast<int>(m.Int(FieldId::kAttFlags));
  v.field_length = static_cast<int>(m.Int(FieldId::kFieldLength));
  return v;
}

}  // namespace sb::cad::dxf
