// Text, attribute definitions and attributes.
#include <cmath>

#include "internal.h"

ACRX_DEFINE_MEMBERS(AcDbText, AcDbEntity, L"TEXT")
ACRX_DEFINE_MEMBERS(AcDbAttributeDefinition, AcDbText, L"ATTDEF")
ACRX_DEFINE_MEMBERS(AcDbAttribute, AcDbText, L"ATTRIB")

namespace {
constexpr double kMaxOblique = 85.0 * M_PI / 180.0 + 1e-12;
}

#define SB_CHECKED_SETTER(CLASS, SETTER, TYPE, FIELD, VALID)                       \
  Acad::ErrorStatus CLASS::SETTER(TYPE value) {                                    \
    if (!(VALID)) return Acad::eInvalidInput;                                      \
    if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk) return es;   \
    FIELD = value;                                                                 \
    return Acad::eOk;                                                              \
  }

SB_CHECKED_SETTER(AcDbText, setPosition, const AcGePoint3d&, m_position, Finite(value))
SB_CHECKED_SETTER(AcDbText, setRotation, double, m_rotation, Finite(value))
SB_CHECKED_SETTER(AcDbText, setHeight, double, m_height, Finite(value) && value > 0.0)
SB_CHECKED_SETTER(AcDbText, setWidthFactor, double, m_width, Finite(value) && value > 0.0)
SB_CHECKED_SETTER(AcDbText, mirrorInX, bool, m_mirrorX, true)
SB_CHECKED_SETTER(AcDbText, mirrorInY, bool, m_mirrorY, true)
SB_CHECKED_SETTER(AcDbText, setHorizontalMode, AcDb::TextHorzMode, m_horz,
                  value >= AcDb::kTextLeft && value <= AcDb::kTextFit)
SB_CHECKED_SETTER(AcDbText, setVerticalMode, AcDb::TextVertMode, m_vert,
                  value >= AcDb::kTextBase && value <= AcDb::kTextTop)

void AcDbText::setExtras(const AcGePoint3d& alignment, const AcGeVector3d& normal, double thickness) {
  if (thickness == 0.0 && normal.x == 0.0 && normal.y == 0.0 && normal.z == 1.0 && alignment.x == 0.0 &&
      alignment.y == 0.0 && alignment.z == 0.0) {
    m_extras.reset();
    return;
  }
  if (!m_extras) m_extras = std::make_unique<Extras>();
  m_extras->alignment = alignment;
  m_extras->normal = normal;
  m_extras->thickness = thickness;
}

Acad::ErrorStatus AcDbText::setAlignmentPoint(const AcGePoint3d& p) {
  if (!Finite(p)) return Acad::eInvalidInput;
  if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk) return es;
  setExtras(p, normal(), thickness());
  return Acad::eOk;
}

Acad::ErrorStatus AcDbText::setThickness(double t) {
  if (!Finite(t)) return Acad::eInvalidInput;
  if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk) return es;
  setExtras(alignmentPoint(), normal(), t);
  return Acad::eOk;
}
SB_CHECKED_SETTER(AcDbText, setTextStyle, AcDbObjectId, m_style, true)

Acad::ErrorStatus AcDbText::setOblique(double angle) {
  if (!Finite(angle)) return Acad::eInvalidInput;
  // Files write a slant to the left as, say, 345 degrees.
  angle = std::remainder(angle, 2.0 * M_PI);
  if (std::fabs(angle) > kMaxOblique) return Acad::eInvalidInput;
  if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk) return es;
  m_oblique = angle;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbText::setNormal(const AcGeVector3d& n) {
  if (!Finite(n) || n.isZeroLength()) return Acad::eInvalidInput;
  if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk) return es;
  setExtras(alignmentPoint(), n.normal(), thickness());
  return Acad::eOk;
}

ACHAR* AcDbText::textString() const { return NewBuffer(m_text); }

Acad::ErrorStatus AcDbText::setTextString(const ACHAR* text) {
  if (!text) return Acad::eInvalidInput;
  if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk) return es;
  m_text = text;
  return Acad::eOk;
}

void AcDbText::copyPlacementFrom(const AcDbText& o) {
  m_position = o.m_position;
  setExtras(o.alignmentPoint(), o.normal(), o.thickness());
  m_oblique = o.m_oblique;
  m_rotation = o.m_rotation;
  m_height = o.m_height;
  m_width = o.m_width;
  m_horz = o.m_horz;
  m_vert = o.m_vert;
  m_mirrorX = o.m_mirrorX;
  m_mirrorY = o.m_mirrorY;
  m_style = o.m_style;
}

// ---- shared attribute fields ----

ACHAR* AcDbAttributeFields::tag() const { return NewBuffer(m_tag); }

#define SB_ATTR_SETTERS(CLASS)                                                                  \
  Acad::ErrorStatus CLASS::setTag(const ACHAR* tag) {                                           \
    if (!tag || !*tag) return Acad::eInvalidInput;                                              \
    if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk) return es;                \
    m_tag = tag;                                                                                \
    return Acad::eOk;                                                                           \
  }                                                                                             \
  SB_CHECKED_SETTER(CLASS, setInvisible, bool, m_invisible, true)                               \
  SB_CHECKED_SETTER(CLASS, setConstant, bool, m_constant, true)                                 \
  SB_CHECKED_SETTER(CLASS, setVerifiable, bool, m_verify, true)                                 \
  SB_CHECKED_SETTER(CLASS, setPreset, bool, m_preset, true)                                     \
  SB_CHECKED_SETTER(CLASS, setLockPositionInBlock, bool, m_lockPosition, true)                  \
  SB_CHECKED_SETTER(CLASS, setFieldLength, Adesk::UInt16, m_fieldLength, true)

SB_ATTR_SETTERS(AcDbAttributeDefinition)
SB_ATTR_SETTERS(AcDbAttribute)
#undef SB_ATTR_SETTERS
#undef SB_CHECKED_SETTER

ACHAR* AcDbAttributeDefinition::prompt() const { return NewBuffer(m_prompt); }

Acad::ErrorStatus AcDbAttributeDefinition::setPrompt(const ACHAR* prompt) {
  if (!prompt) return Acad::eInvalidInput;
  if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk) return es;
  m_prompt = prompt;
  return Acad::eOk;
}

// ---- placing an attribute from its definition ----

void AcDbAttribute::placeFrom(const AcDbAttributeDefinition& def, const AcGeMatrix3d& m) {
  AcGePoint3d ownAlignment = alignmentPoint();
  copyPlacementFrom(def);
  // The text's own axes in block coordinates, and their images.
  AcGeMatrix3d ocs = AcGeMatrix3d::planeToWorld(def.normal());
  AcGeVector3d xd = ocs * AcGeVector3d(std::cos(def.rotation()), std::sin(def.rotation()), 0.0);
  AcGeVector3d yd = ocs * AcGeVector3d(-std::sin(def.rotation()), std::cos(def.rotation()), 0.0);
  AcGeVector3d u = m * xd;
  AcGeVector3d v = m * yd;
  // The plane the text's axes land in; a mirroring transform turns it over
  // rather than mirroring the characters, so the text stays readable.
  AcGeVector3d n = u.crossProduct(v).normal();
  if (n.isZeroLength()) n = (m * def.normal()).normal();
  if (n.isZeroLength()) n = AcGeVector3d::kZAxis;

  m_position = m * def.position();
  setExtras(def.isDefaultAlignment() ? ownAlignment : m * def.alignmentPoint(), n, 0.0);
  AcGeVector3d ux = AcGeMatrix3d::worldToPlane(n) * u;
  m_rotation = std::atan2(ux.y, ux.x);
  if (m_rotation < 0.0) m_rotation += 2.0 * M_PI;
  AcGeVector3d xUnit = u.normal();
  AcGeVector3d yPerp = n.crossProduct(xUnit);
  double xScale = u.length(), yLength = v.length();
  if (std::fabs(xScale - yLength) <= 1e-12 * xScale && std::fabs(u.dotProduct(v)) <= 1e-12 * xScale * yLength) {
    // A similarity in the text's plane: the text keeps its shape.
    m_height = def.height() * xScale;
    finishThickness(def, m);
    return;
  }
  // The slant of the characters follows the image of their slanted stroke.
  AcGeVector3d stroke = m * (xd * std::tan(def.oblique()) + yd);
  double along = stroke.dotProduct(xUnit), up = stroke.dotProduct(yPerp);
  if (up > 0.0) m_oblique = std::atan(along / up);
  // Height goes with the image of the text's upright axis, foreshortened by
  // the new slant; width keeps the characters' proportions along the
  // baseline. (ezdxf, our conformance reference, places attributes so.)
  double yScale = yLength * std::cos(m_oblique);
  if (yScale > 0.0) {
    m_height = def.height() * yScale;
    m_width = def.widthFactor() * xScale / yScale;
  }
  finishThickness(def, m);
}

void AcDbAttribute::finishThickness(const AcDbAttributeDefinition& def, const AcGeMatrix3d& m) {
  // Thickness runs along the normal: it scales with the normal's image.
  setExtras(alignmentPoint(), normal(), def.thickness() * (m * def.normal()).length());
}

Acad::ErrorStatus AcDbAttribute::setAttributeFromBlock(const AcDbAttributeDefinition* def,
                                                       const AcGeMatrix3d& blockTransform) {
  if (!def) return Acad::eNullObjectPointer;
  if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk) return es;
  m_tag = def->tagConst();
  m_invisible = def->isInvisible();
  m_constant = def->isConstant();
  m_verify = def->isVerifiable();
  m_preset = def->isPreset();
  m_lockPosition = def->lockPositionInBlock();
  m_fieldLength = def->fieldLength();
  m_text = def->textStringConst();
  placeFrom(*def, blockTransform);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbAttribute::setAttributeFromBlock(const AcGeMatrix3d& blockTransform) {
  if (!isDatabaseResident()) return Acad::eNotInDatabase;
  const AcDbBlockReference* ref = objectAs<AcDbBlockReference>(ownerId());
  if (!ref) return Acad::eInvalidOwnerObject;
  const AcDbBlockTableRecord* block = objectAs<AcDbBlockTableRecord>(ref->blockTableRecord());
  if (!block) return Acad::eKeyNotFound;
  for (AcDbObjectId id : block->entityIds()) {
    const AcDbAttributeDefinition* def = objectAs<AcDbAttributeDefinition>(id);
    if (!def || def->isErased() || !NamesEqualNoCase(def->tagConst(), m_tag)) continue;
    if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk) return es;
    placeFrom(*def, blockTransform);
    return Acad::eOk;
  }
  return Acad::eKeyNotFound;
}
