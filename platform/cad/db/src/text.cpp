// Text, attribute definitions and attributes.
#include <cmath>

#include "internal.h"

// Keeps a text's placement compact and derives an attribute's placement from its definition and a
// block transform. Thickness, normal, slant, width and alignment point live in a separate record,
// allocated only when they differ from the plain case; their setters take a copy through extras(),
// change it and hand it to setExtras(). Setters check their argument, then write access, then
// store. Both setAttributeFromBlock overloads go through placeFrom, which computes, and
// takePlacement, which checks the numbers and stores them.
ACRX_DEFINE_MEMBERS(AcDbText, AcDbEntity, L"TEXT")
ACRX_DEFINE_MEMBERS(AcDbAttributeDefinition, AcDbText, L"ATTDEF")
ACRX_DEFINE_MEMBERS(AcDbAttribute, AcDbText, L"ATTRIB")

namespace {
// The slack admits a slant of 85 degrees after folding: 275 degrees becomes -85 with rounding
// noise in its last digits.
constexpr double kMaxOblique = 85.0 * M_PI / 180.0 + 1e-12;
}

// VALID is an expression over the parameter, named value. It is tested before write access, so a
// bad argument gives eInvalidInput whatever the object's open state.
#define SB_CHECKED_SETTER(CLASS, SETTER, TYPE, FIELD, VALID)                       \
  Acad::ErrorStatus CLASS::SETTER(TYPE value) {                                    \
    if (!(VALID)) return Acad::eInvalidInput;                                      \
    if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk) return es;   \
    FIELD = value;                                                                 \
    return Acad::eOk;                                                              \
  }

SB_CHECKED_SETTER(AcDbText, setRotation, double, m_rotation, Finite(value))
SB_CHECKED_SETTER(AcDbText, setHeight, double, m_height, Finite(value) && value > 0.0)
SB_CHECKED_SETTER(AcDbText, mirrorInX, bool, m_mirrorX, true)
SB_CHECKED_SETTER(AcDbText, mirrorInY, bool, m_mirrorY, true)
SB_CHECKED_SETTER(AcDbText, setHorizontalMode, AcDb::TextHorzMode, m_horz,
                  value >= AcDb::kTextLeft && value <= AcDb::kTextFit)
SB_CHECKED_SETTER(AcDbText, setVerticalMode, AcDb::TextVertMode, m_vert,
                  value >= AcDb::kTextBase && value <= AcDb::kTextTop)

namespace {
// Has to be exact: setExtras drops the stored point when this holds, so a tolerance would shift an
// alignment point lying close to the origin or the position.
bool Same(const AcGePoint3d& a, const AcGePoint3d& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
}  // namespace

// Without a stored record the alignment point may be derived from m_position, so callers must read
// this before they change the position.
AcDbText::Extras AcDbText::extras() const {
  if (m_extras) return *m_extras;
  Extras e;
  if (m_alignAtPosition) e.alignment = m_position;
  return e;
}

// Frees the record when all values are plain and the alignment is at the origin or the position;
// one flag then remembers which, the origin winning if both match. The test uses m_position, so a
// new position must be stored before this call.
void AcDbText::setExtras(const Extras& e) {
  bool plain = e.thickness == 0.0 && e.normal.x == 0.0 && e.normal.y == 0.0 && e.normal.z == 1.0 &&
               e.oblique == 0.0 && e.width == 1.0;
  bool atOrigin = Same(e.alignment, AcGePoint3d::kOrigin);
  bool atPosition = Same(e.alignment, m_position);
  if (plain && (atOrigin || atPosition)) {
    m_extras.reset();
    m_alignAtPosition = !atOrigin;
    return;
  }
  m_alignAtPosition = false;
  if (!m_extras) m_extras = std::make_unique<Extras>();
  *m_extras = e;
}

Acad::ErrorStatus AcDbText::setPosition(const AcGePoint3d& p) {
  if (!Finite(p)) return Acad::eInvalidInput;
  if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk) return es;
  // Must precede the change of m_position. With position and alignment both at (5,0,0), a move to
  // (7,0,0) leaves the alignment at (5,0,0), which then needs a stored record.
  Extras e = extras();  // the alignment point stays where it is
  m_position = p;
  setExtras(e);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbText::setAlignmentPoint(const AcGePoint3d& p) {
  if (!Finite(p)) return Acad::eInvalidInput;
  if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk) return es;
  Extras e = extras();
  e.alignment = p;
  setExtras(e);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbText::setThickness(double t) {
  if (!Finite(t)) return Acad::eInvalidInput;
  if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk) return es;
  Extras e = extras();
  e.thickness = t;
  setExtras(e);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbText::setWidthFactor(double w) {
  if (!Finite(w) || w <= 0.0) return Acad::eInvalidInput;
  if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk) return es;
  Extras e = extras();
  e.width = w;
  setExtras(e);
  return Acad::eOk;
}
SB_CHECKED_SETTER(AcDbText, setTextStyle, AcDbObjectId, m_style, true)

Acad::ErrorStatus AcDbText::setOblique(double angle) {
  if (!Finite(angle)) return Acad::eInvalidInput;
  // Files write a slant to the left as, say, 345 degrees.
  angle = std::remainder(angle, 2.0 * M_PI);
  // 345 degrees arrives here as -15 and passes; 100 degrees stays 100 and is refused.
  if (std::fabs(angle) > kMaxOblique) return Acad::eInvalidInput;
  if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk) return es;
  Extras e = extras();
  e.oblique = angle;
  setExtras(e);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbText::setNormal(const AcGeVector3d& n) {
  if (!Finite(n) || n.isZeroLength()) return Acad::eInvalidInput;
  if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk) return es;
  Extras e = extras();
  // setExtras looks for exactly (0,0,1), so a normal given as (0,0,5) counts as plain only once it
  // has unit length.
  e.normal = n.normal();
  setExtras(e);
  return Acad::eOk;
}

// The caller owns this copy and frees it with acutDelBuffer.
ACHAR* AcDbText::textString() const { return NewBuffer(m_text); }

Acad::ErrorStatus AcDbText::setTextString(const ACHAR* text) {
  if (!text) return Acad::eInvalidInput;
  if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk) return es;
  m_text = text;
  return Acad::eOk;
}

void AcDbText::copyPlacementFrom(const AcDbText& o) {
  // Goes first because setExtras compares the alignment with it.
  m_position = o.m_position;
  setExtras(o.extras());
  m_rotation = o.m_rotation;
  m_height = o.m_height;
  m_horz = o.m_horz;
  m_vert = o.m_vert;
  m_mirrorX = o.m_mirrorX;
  m_mirrorY = o.m_mirrorY;
  m_style = o.m_style;
}

// ---- shared attribute fields ----

ACHAR* AcDbAttributeFields::tag() const { return NewBuffer(m_tag); }

// An empty tag is refused, while a prompt may be empty. The flags and the field length accept any
// value of their type.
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

bool AcDbAttribute::placeFrom(const AcDbAttributeDefinition& def, const AcGeMatrix3d& m) {
  // Worked out first and taken only when every number is one a drawing can
  // hold: a transform near the limits of doubles (a scale of 1e200) would
  // otherwise leave an infinite height or a NaN angle behind.
  const AcGePoint3d ownAlignment = alignmentPoint();
  Extras e = def.extras();  // the definition's slant and width
  // Stays in force when the transform flattens the upright axis and no scale can be derived.
  double height = def.height();
  // The text's own axes in block coordinates, and their images.
  AcGeMatrix3d ocs = AcGeMatrix3d::planeToWorld(def.normal());
  AcGeVector3d xd = ocs * AcGeVector3d(std::cos(def.rotation()), std::sin(def.rotation()), 0.0);
  AcGeVector3d yd = ocs * AcGeVector3d(-std::sin(def.rotation()), std::cos(def.rotation()), 0.0);
  AcGeVector3d u = m * xd;
  AcGeVector3d v = m * yd;
  // The plane the text's axes land in; a mirroring transform turns it over
  // rather than mirroring the characters, so the text stays readable.
  AcGeVector3d n = u.crossProduct(v).normal();
  // The cross product vanishes when the images are parallel or zero. The image of the definition's
  // normal is tried next and the Z axis last, so the rotation still has a plane to be measured in.
  if (n.isZeroLength()) n = (m * def.normal()).normal();
  if (n.isZeroLength()) n = AcGeVector3d::kZAxis;

  const AcGePoint3d position = m * def.position();
  // With default alignment the attribute keeps its own point, read above before takePlacement
  // overwrites it.
  e.alignment = def.isDefaultAlignment() ? ownAlignment : m * def.alignmentPoint();
  e.normal = n;
  // Thickness runs along the normal: it scales with the normal's image.
  e.thickness = def.thickness() * (m * def.normal()).length();
  AcGeVector3d ux = AcGeMatrix3d::worldToPlane(n) * u;
  // Measured in the new plane's own axes and brought into one positive turn: a baseline along that
  // plane's -Y gives -90 degrees, stored as 270.
  double rotation = std::atan2(ux.y, ux.x);
  if (rotation < 0.0) rotation += 2.0 * M_PI;
  AcGeVector3d xUnit = u.normal();
  AcGeVector3d yPerp = n.crossProduct(xUnit);
  double xScale = u.length(), yLength = v.length();
  // Tolerances are relative to size. A uniform scale of 2 passes, doubling the height and leaving
  // width and slant alone. A transform that shrinks both axes to zero passes too, and
  // takePlacement refuses its zero height.
  if (std::fabs(xScale - yLength) <= 1e-12 * xScale && std::fabs(u.dotProduct(v)) <= 1e-12 * xScale * yLength) {
    // A similarity in the text's plane: the text keeps its shape.
    return takePlacement(def, position, rotation, def.height() * xScale, e);
  }
  // The slant of the characters follows the image of their slanted stroke.
  AcGeVector3d stroke = m * (xd * std::tan(def.oblique()) + yd);
  // A 45 degree slant stretched by 2 along the baseline gives along = 2 and up = 1 for a slant of
  // about 63.4 degrees. When up is not positive the definition's slant stays.
  double along = stroke.dotProduct(xUnit), up = stroke.dotProduct(yPerp);
  if (up > 0.0) e.oblique = std::atan(along / up);
  // Height goes with the image of the text's upright axis, foreshortened by
  // the new slant; width keeps the characters' proportions along the
  // baseline. (ezdxf, our conformance reference, places attributes so.)
  double yScale = yLength * std::cos(e.oblique);
  // Guards the division below. Unslanted text of height 1 and width 1, stretched by 2 along the
  // baseline, has xScale 2 and yScale 1: the height stays 1 and the width becomes 2.
  if (yScale > 0.0) {
    height = def.height() * yScale;
    e.width = def.widthFactor() * xScale / yScale;
  }
  return takePlacement(def, position, rotation, height, e);
}

bool AcDbAttribute::takePlacement(const AcDbAttributeDefinition& def, const AcGePoint3d& position, double rotation,
                                  double height, const Extras& e) {
  // All checks come before the first write, so a false return leaves the attribute as it was.
  if (!Finite(position) || !Finite(rotation) || !Finite(height) || height <= 0.0 || !Finite(e.alignment) ||
      !Finite(e.normal) || !Finite(e.thickness) || !Finite(e.oblique) || !Finite(e.width) || e.width <= 0.0)
    return false;
  // Brings over modes, mirror flags and style; the computed values then replace the definition's.
  // setExtras comes last because it needs the new m_position.
  copyPlacementFrom(def);
  m_position = position;
  m_rotation = rotation;
  m_height = height;
  setExtras(e);
  return true;
}

Acad::ErrorStatus AcDbAttribute::setAttributeFromBlock(const AcDbAttributeDefinition* def,
                                                       const AcGeMatrix3d& blockTransform) {
  if (!def) return Acad::eNullObjectPointer;
  // placeFrom stores into the members without asking for write access, so it must be secured here.
  // A refused placement then returns before tag, flags and text are touched.
  if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk) return es;
  if (!placeFrom(*def, blockTransform)) return Acad::eInvalidInput;
  m_tag = def->tagConst();
  m_invisible = def->isInvisible();
  m_constant = def->isConstant();
  m_verify = def->isVerifiable();
  m_preset = def->isPreset();
  m_lockPosition = def->lockPositionInBlock();
  m_fieldLength = def->fieldLength();
  m_text = def->textStringConst();
  return Acad::eOk;
}

// Goes from the owning reference to its block and takes the first unerased definition whose tag
// matches, ignoring case. Only the placement changes; tag, flags and text stay the attribute's
// own.
Acad::ErrorStatus AcDbAttribute::setAttributeFromBlock(const AcGeMatrix3d& blockTransform) {
  if (!isDatabaseResident()) return Acad::eNotInDatabase;
  const AcDbBlockReference* ref = objectAs<AcDbBlockReference>(ownerId());
  if (!ref) return Acad::eInvalidOwnerObject;
  const AcDbBlockTableRecord* block = objectAs<AcDbBlockTableRecord>(ref->blockTableRecord());
  if (!block) return Acad::eKeyNotFound;
  for (AcDbObjectId id : block->entityIds()) {
    const AcDbAttributeDefinition* def = objectAs<AcDbAttributeDefinition>(id);
    if (!def || def->isErased() || !NamesEqualNoCase(def->tagConst(), m_tag)) continue;
    // Asked only after a match, so a block without the tag answers eKeyNotFound even when the
    // attribute is not open for writing.
    if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk) return es;
    return placeFrom(*def, blockTransform) ? Acad::eOk : Acad::eInvalidInput;
  }
  return Acad::eKeyNotFound;
}
