// Block references and their attributes.
#include "internal.h"

// Holds what a block reference shows, where it is placed and which attributes belong to it. The
// setters test their input before assertWriteEnabled, because that call already marks the object
// as changed, so a refused value leaves no mark. Changing the block also moves the reference
// between the database's per-block lists. Attributes enter through appendAttribute, and the id
// list it fills serves iteration, opening, erasing and layer changes. The id iterator walks such a
// list by a signed position.
ACRX_DEFINE_MEMBERS(AcDbBlockReference, AcDbEntity, L"INSERT")
ACRX_DEFINE_MEMBERS(AcDbMInsertBlock, AcDbBlockReference, L"INSERT")

AcDbBlockReference::AcDbBlockReference(const AcGePoint3d& position, AcDbObjectId block)
    : m_block(block), m_position(position) {}

AcDbBlockReference::~AcDbBlockReference() = default;

// A null block is accepted. So is an id whose object has not arrived yet: its type cannot be
// tested, so only its database is compared.
Acad::ErrorStatus AcDbBlockReference::setBlockTableRecord(AcDbObjectId block) {
  if (!block.isNull()) {
    if (block.isValid() && !objectAs<AcDbBlockTableRecord>(block)) return Acad::eWrongObjectType;
    if (isDatabaseResident() && block.database() != database()) return Acad::eWrongDatabase;
  }
  if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk) return es;
  if (block == m_block) return Acad::eOk;
  // The entry in the database's list moves before m_block is overwritten, since the old stub is
  // read from it. A reference outside a database has no entry yet; makeResident adds it later.
  if (isDatabaseResident()) {
    AcDbDatabase::Impl& db = database()->impl();
    db.removeReference(m_block.stub(), objectId());
    db.addReference(block.stub(), objectId());
  }
  m_block = block;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockReference::setPosition(const AcGePoint3d& p) {
  if (!Finite(p)) return Acad::eInvalidInput;
  if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk) return es;
  m_position = p;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockReference::setRotation(double angle) {
  if (!Finite(angle)) return Acad::eInvalidInput;
  if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk) return es;
  m_rotation = angle;
  return Acad::eOk;
}

// Negative factors pass and mirror the block. Zero would flatten an axis and leave blockTransform
// without an inverse.
Acad::ErrorStatus AcDbBlockReference::setScaleFactors(const AcGeScale3d& s) {
  for (double f : {s.sx, s.sy, s.sz})
    if (!Finite(f) || f == 0.0) return Acad::eInvalidInput;
  if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk) return es;
  m_scale = s;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockReference::setNormal(const AcGeVector3d& n) {
  if (!Finite(n) || n.isZeroLength()) return Acad::eInvalidInput;
  if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk) return es;
  m_normal = n.normal();
  return Acad::eOk;
}

AcGeMatrix3d AcDbBlockReference::blockTransform() const {
  const AcDbBlockTableRecord* block = objectAs<AcDbBlockTableRecord>(m_block);
  AcGePoint3d base = block ? block->origin() : AcGePoint3d::kOrigin;
  // Applied from right to left. With base (1, 0, 0), scale 2, a quarter turn, normal Z and
  // position (10, 0, 0), the block point (3, 0, 0) becomes (2, 0, 0), (4, 0, 0), (0, 4, 0) and at
  // last (10, 4, 0).
  return AcGeMatrix3d::translation(m_position.asVector()) * AcGeMatrix3d::planeToWorld(m_normal) *
         AcGeMatrix3d::rotation(m_rotation, AcGeVector3d::kZAxis) * AcGeMatrix3d::scaling(m_scale) *
         AcGeMatrix3d::translation(-base.asVector());
}

// The caller gets a new iterator and has to delete it.
AcDbObjectIterator* AcDbBlockReference::attributeIterator() const {
  auto* it = new AcDbObjectIterator(m_attributes);
  it->start();
  return it;
}

Acad::ErrorStatus AcDbBlockReference::appendAttribute(AcDbAttribute* attribute) {
  AcDbObjectId id;
  return appendAttribute(id, attribute);
}

// Accepts an attribute without an owner, resident or not. One made resident here belongs to the
// database from then on and stays open for write until the caller closes it; on an error the
// caller still owns it.
Acad::ErrorStatus AcDbBlockReference::appendAttribute(AcDbObjectId& id, AcDbAttribute* attribute) {
  id.setNull();
  if (!attribute) return Acad::eNullObjectPointer;
  if (!isDatabaseResident()) return Acad::eNotInDatabase;
  // Only a query, so that the refusals below do not mark the reference as modified.
  if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
  if (attribute->isDatabaseResident() && attribute->database() != database()) return Acad::eWrongDatabase;
  if (!attribute->ownerId().isNull()) return Acad::eAlreadyInDb;
  if (!attribute->isDatabaseResident()) {
    Acad::ErrorStatus es = database()->impl().makeResident(attribute, AcDbHandle(), id);
    if (es != Acad::eOk) return es;
  }
  (void)assertWriteEnabled();
  // Needed for an attribute that was already resident: it skipped makeResident, and id is still
  // null.
  id = attribute->objectId();
  AcDbInternal::setOwner(attribute, objectId());
  m_attributes.push_back(id);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockReference::openAttribute(AcDbAttribute*& attribute, AcDbObjectId id, AcDb::OpenMode mode,
                                                    bool openErased) const {
  attribute = nullptr;
  bool ours = false;
  // Only ids in this reference's own list may be opened here, even if another id names a valid
  // attribute.
  for (AcDbObjectId a : m_attributes) ours = ours || a == id;
  if (!ours) return id.isNull() ? Acad::eNullObjectId : Acad::eInvalidInput;
  return acdbOpenObject(attribute, id, mode, openErased);
}

void AcDbBlockReference::ownedIdsForErase(AcDbObjectIdArray& ids) const {
  for (AcDbObjectId id : m_attributes) ids.append(id);
}

void AcDbBlockReference::subentityIds(AcDbObjectIdArray& ids) const {
  for (AcDbObjectId id : m_attributes) ids.append(id);
}

// ---- multiple insert ----

Acad::ErrorStatus AcDbMInsertBlock::setColumns(Adesk::UInt16 n) {
  if (n == 0) return Acad::eInvalidInput;
  if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk) return es;
  m_columns = n;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbMInsertBlock::setRows(Adesk::UInt16 n) {
  if (n == 0) return Acad::eInvalidInput;
  if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk) return es;
  m_rows = n;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbMInsertBlock::setColumnSpacing(double d) {
  if (!Finite(d)) return Acad::eInvalidInput;
  if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk) return es;
  m_columnSpacing = d;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbMInsertBlock::setRowSpacing(double d) {
  if (!Finite(d)) return Acad::eInvalidInput;
  if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk) return es;
  m_rowSpacing = d;
  return Acad::eOk;
}

// ---- iterator over ids ----

void AcDbObjectIterator::start(bool atEnd, bool skipErased) {
  // With three ids, atEnd starts at 2. With none it starts at -1, which is why the position is
  // signed.
  m_pos = atEnd ? std::ptrdiff_t(m_ids.size()) - 1 : 0;
  if (skipErased) skip(atEnd);
}

void AcDbObjectIterator::step(bool backwards, bool skipErased) {
  if (done()) return;
  m_pos += backwards ? -1 : 1;
  if (skipErased) skip(backwards);
}

void AcDbObjectIterator::skip(bool backwards) {
  while (!done() && m_ids[std::size_t(m_pos)].isErased()) m_pos += backwards ? -1 : 1;
}

// Erased ids are found too, and a failed search leaves the position where it was.
bool AcDbObjectIterator::seek(AcDbObjectId id) {
  for (std::size_t i = 0; i < m_ids.size(); ++i)
    if (m_ids[i] == id) {
      m_pos = std::ptrdiff_t(i);
      return true;
    }
  return false;
}
