#pragma once
// Single-line text and the two attribute classes built on it.
//
// Points are world coordinates (the file layer converts from and to the
// entity's object coordinates). Angles are radians. Setters refuse values
// that are not finite with eInvalidInput, and so the ranges they name.
#include <cstdint>
#include <memory>
#include <string>

#include "cad/compact_wstring.h"
#include "cad/dbentity.h"
#include "cad/geometry.h"

class AcDbText : public AcDbEntity {
 public:
  ACRX_DECLARE_MEMBERS(AcDbText)

  AcGePoint3d position() const { return m_position; }
  Acad::ErrorStatus setPosition(const AcGePoint3d& p);
  // The second alignment point, used by every alignment but left/base.
  AcGePoint3d alignmentPoint() const {
    return m_extras ? m_extras->alignment : m_alignAtPosition ? m_position : AcGePoint3d::kOrigin;
  }
  Acad::ErrorStatus setAlignmentPoint(const AcGePoint3d& p);
  bool isDefaultAlignment() const {
    return horizontalMode() == AcDb::kTextLeft && verticalMode() == AcDb::kTextBase;
  }
  AcGeVector3d normal() const { return m_extras ? m_extras->normal : AcGeVector3d::kZAxis; }
  Acad::ErrorStatus setNormal(const AcGeVector3d& n);  // a zero vector: eInvalidInput
  double thickness() const { return m_extras ? m_extras->thickness : 0.0; }
  Acad::ErrorStatus setThickness(double t);
  // Slant of the characters, within +-85 degrees (345 degrees is -15).
  double oblique() const { return m_extras ? m_extras->oblique : 0.0; }
  Acad::ErrorStatus setOblique(double angle);
  double rotation() const { return m_rotation; }
  Acad::ErrorStatus setRotation(double angle);
  double height() const { return m_height; }
  Acad::ErrorStatus setHeight(double h);  // > 0
  double widthFactor() const { return m_extras ? m_extras->width : 1.0; }
  Acad::ErrorStatus setWidthFactor(double w);  // > 0
  bool isMirroredInX() const { return m_mirrorX; }
  Acad::ErrorStatus mirrorInX(bool mirror);
  bool isMirroredInY() const { return m_mirrorY; }
  Acad::ErrorStatus mirrorInY(bool mirror);
  AcDb::TextHorzMode horizontalMode() const { return AcDb::TextHorzMode(m_horz); }
  Acad::ErrorStatus setHorizontalMode(AcDb::TextHorzMode mode);
  AcDb::TextVertMode verticalMode() const { return AcDb::TextVertMode(m_vert); }
  Acad::ErrorStatus setVerticalMode(AcDb::TextVertMode mode);
  // A record of the text style table (or an id the file layer keeps).
  AcDbObjectId textStyle() const { return m_style; }
  Acad::ErrorStatus setTextStyle(AcDbObjectId style);

  // The text as a new buffer (release with acutDelBuffer) or in place.
  ACHAR* textString() const;
  const ACHAR* textStringConst() const { return m_text.c_str(); }
  Acad::ErrorStatus setTextString(const ACHAR* text);  // null: eInvalidInput

 protected:
  // Copies the placement (points, normal, thickness, oblique, rotation,
  // height, width, mirroring, alignment, style) from another text.
  void copyPlacementFrom(const AcDbText& other);

 private:
  friend class AcDbAttribute;
  // A drawing holds texts by the hundred thousand, so the rarer parts (an
  // alignment point, a normal other than +z, a thickness, a slant, a width
  // factor) live apart, made only for a text that has one, and the small
  // fields are packed. An alignment point at the origin or at the position
  // (as files state it for left-aligned text) needs none either.
  struct Extras {
    AcGePoint3d alignment;
    AcGeVector3d normal{0.0, 0.0, 1.0};
    double thickness = 0.0;
    double oblique = 0.0;
    double width = 1.0;
  };
  // The rarer parts as they stand, and setting them (after the position).
  Extras extras() const;
  void setExtras(const Extras& extras);
  AcGePoint3d m_position;
  double m_rotation = 0.0, m_height = 1.0;
  AcDbObjectId m_style;
  std::unique_ptr<Extras> m_extras;
  AcDbCompactWString m_text;
  std::uint8_t m_horz = AcDb::kTextLeft, m_vert = AcDb::kTextBase;
  bool m_mirrorX : 1 = false, m_mirrorY : 1 = false;
  bool m_alignAtPosition : 1 = false;  // without extras: the alignment point is the position
};

// The flags and tag shared by attribute definitions and attributes.
class AcDbAttributeFields {
 public:
  // The tag as a new buffer (release with acutDelBuffer) or in place.
  ACHAR* tag() const;
  const ACHAR* tagConst() const { return m_tag.c_str(); }
  bool isInvisible() const { return m_invisible; }
  bool isConstant() const { return m_constant; }
  bool isVerifiable() const { return m_verify; }
  bool isPreset() const { return m_preset; }
  bool lockPositionInBlock() const { return m_lockPosition; }
  Adesk::UInt16 fieldLength() const { return m_fieldLength; }

 protected:
  AcDbCompactWString m_tag;
  Adesk::UInt16 m_fieldLength = 0;
  bool m_invisible = false, m_constant = false, m_verify = false, m_preset = false,
       m_lockPosition = false;
};

class AcDbAttributeDefinition : public AcDbText, public AcDbAttributeFields {
 public:
  ACRX_DECLARE_MEMBERS(AcDbAttributeDefinition)

  Acad::ErrorStatus setTag(const ACHAR* tag);  // null or empty: eInvalidInput
  ACHAR* prompt() const;
  const ACHAR* promptConst() const { return m_prompt.c_str(); }
  Acad::ErrorStatus setPrompt(const ACHAR* prompt);
  Acad::ErrorStatus setInvisible(bool on);
  Acad::ErrorStatus setConstant(bool on);
  Acad::ErrorStatus setVerifiable(bool on);
  Acad::ErrorStatus setPreset(bool on);
  Acad::ErrorStatus setLockPositionInBlock(bool on);
  Acad::ErrorStatus setFieldLength(Adesk::UInt16 length);

 private:
  AcDbCompactWString m_prompt;
};

class AcDbAttribute : public AcDbText, public AcDbAttributeFields {
 public:
  ACRX_DECLARE_MEMBERS(AcDbAttribute)

  Acad::ErrorStatus setTag(const ACHAR* tag);  // null or empty: eInvalidInput
  Acad::ErrorStatus setInvisible(bool on);
  Acad::ErrorStatus setConstant(bool on);
  Acad::ErrorStatus setVerifiable(bool on);
  Acad::ErrorStatus setPreset(bool on);
  Acad::ErrorStatus setLockPositionInBlock(bool on);
  Acad::ErrorStatus setFieldLength(Adesk::UInt16 length);

  // Makes this attribute the one the definition gives a reference with the
  // block transform: the definition's tag, flags, field length, default text
  // and its placement under the transform. Used to create attributes.
  Acad::ErrorStatus setAttributeFromBlock(const AcDbAttributeDefinition* definition,
                                          const AcGeMatrix3d& blockTransform);
  // Re-places this attribute from its definition (the first attribute
  // definition of the owning reference's block whose tag equals this tag,
  // ignoring case) under the block transform: position, alignment point,
  // normal, rotation, height, width factor, oblique, mirroring, alignment and
  // style (the alignment point only when the definition's alignment uses
  // one). Tag, flags, field length and text stay. eNotInDatabase /
  // eInvalidOwnerObject without an owning reference, eKeyNotFound without a
  // definition, eInvalidInput when the placement would not be finite (a
  // transform at the limits of doubles); nothing changes then.
  Acad::ErrorStatus setAttributeFromBlock(const AcGeMatrix3d& blockTransform);

 private:
  // False, and nothing changed, when the placement would not be finite.
  bool placeFrom(const AcDbAttributeDefinition& definition, const AcGeMatrix3d& blockTransform);
  bool takePlacement(const AcDbAttributeDefinition& definition, const AcGePoint3d& position, double rotation,
                     double height, const Extras& extras);
};
