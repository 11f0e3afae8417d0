#pragma once
// Block references (INSERT) and multiple-insert references (MINSERT), with
// the attributes a reference owns.
//
// A reference's position is a world point; its rotation, scale factors and
// normal describe its object coordinate system as DXF defines it (the
// arbitrary-axis algorithm of AcGeMatrix3d::planeToWorld).
#include <vector>

#include "cad/dbentity.h"
#include "cad/dbtext.h"
#include "cad/geometry.h"

// Walks a fixed list of ids (a reference's attributes as they were when the
// iterator was made). start() and step() pass over erased objects unless
// asked not to.
class AcDbObjectIterator {
 public:
  explicit AcDbObjectIterator(std::vector<AcDbObjectId> ids) : m_ids(std::move(ids)) {}
  void start(bool atEnd = false, bool skipErased = true);
  bool done() const { return m_pos < 0 || m_pos >= std::ptrdiff_t(m_ids.size()); }
  void step(bool backwards = false, bool skipErased = true);
  AcDbObjectId objectId() const { return done() ? AcDbObjectId() : m_ids[std::size_t(m_pos)]; }
  bool seek(AcDbObjectId id);

 private:
  void skip(bool backwards);
  std::vector<AcDbObjectId> m_ids;
  std::ptrdiff_t m_pos = 0;
};

class AcDbBlockReference : public AcDbEntity {
 public:
  ACRX_DECLARE_MEMBERS(AcDbBlockReference)
  AcDbBlockReference() = default;
  AcDbBlockReference(const AcGePoint3d& position, AcDbObjectId blockTableRecord);
  ~AcDbBlockReference() override;

  AcDbObjectId blockTableRecord() const { return m_block; }
  // A block table record of the same database (or an id made for a handle
  // still to be loaded): eWrongObjectType, eWrongDatabase otherwise.
  Acad::ErrorStatus setBlockTableRecord(AcDbObjectId block);

  AcGePoint3d position() const { return m_position; }
  Acad::ErrorStatus setPosition(const AcGePoint3d& p);
  double rotation() const { return m_rotation; }
  Acad::ErrorStatus setRotation(double angle);
  AcGeScale3d scaleFactors() const { return m_scale; }
  // A zero factor is refused with eInvalidInput (as the host does), and so
  // is one that is not finite.
  Acad::ErrorStatus setScaleFactors(const AcGeScale3d& scale);
  AcGeVector3d normal() const { return m_normal; }
  Acad::ErrorStatus setNormal(const AcGeVector3d& n);  // a zero vector: eInvalidInput

  // Maps block coordinates to world coordinates: the block's base point to
  // the position, scaled, then rotated, in the reference's object coordinate
  // system: T(position) * OCS(normal) * Rz(rotation) * S(scale) * T(-base).
  // Without a readable block the base point counts as the origin.
  AcGeMatrix3d blockTransform() const;

  // The attributes in order (a new iterator: delete it).
  AcDbObjectIterator* attributeIterator() const;
  const std::vector<AcDbObjectId>& attributeIds() const { return m_attributes; }
  // Needs this reference resident (eNotInDatabase) and open for write. The
  // attribute becomes resident, owned by this reference, and is left open for
  // write: close it. An attribute already resident in this database without
  // an owner is linked as it is (handle and open state kept).
  Acad::ErrorStatus appendAttribute(AcDbAttribute* attribute);
  Acad::ErrorStatus appendAttribute(AcDbObjectId& id, AcDbAttribute* attribute);
  // Opens one of this reference's attributes: eInvalidInput when the id is
  // not one of them, eNotThatKindOfClass when it is no attribute, and the
  // statuses of acdbOpenAcDbObject.
  Acad::ErrorStatus openAttribute(AcDbAttribute*& attribute, AcDbObjectId id, AcDb::OpenMode mode,
                                  bool openErased = false) const;

 protected:
  void ownedIdsForErase(AcDbObjectIdArray& ids) const override;
  void subentityIds(AcDbObjectIdArray& ids) const override;

 private:
  friend struct AcDbInternal;
  AcDbObjectId m_block;
  AcGePoint3d m_position;
  double m_rotation = 0.0;
  AcGeScale3d m_scale;
  AcGeVector3d m_normal{0.0, 0.0, 1.0};
  std::vector<AcDbObjectId> m_attributes;
};

// A reference repeated in rows and columns (spacings along the reference's
// rotated axes).
class AcDbMInsertBlock : public AcDbBlockReference {
 public:
  ACRX_DECLARE_MEMBERS(AcDbMInsertBlock)
  using AcDbBlockReference::AcDbBlockReference;

  Adesk::UInt16 columns() const { return m_columns; }
  Acad::ErrorStatus setColumns(Adesk::UInt16 n);  // 0: eInvalidInput
  Adesk::UInt16 rows() const { return m_rows; }
  Acad::ErrorStatus setRows(Adesk::UInt16 n);  // 0: eInvalidInput
  double columnSpacing() const { return m_columnSpacing; }
  Acad::ErrorStatus setColumnSpacing(double d);
  double rowSpacing() const { return m_rowSpacing; }
  Acad::ErrorStatus setRowSpacing(double d);

 private:
  Adesk::UInt16 m_columns = 1, m_rows = 1;
  double m_columnSpacing = 0.0, m_rowSpacing = 0.0;
};
