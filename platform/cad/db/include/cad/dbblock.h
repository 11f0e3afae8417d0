#pragma once
// Block definitions: the block table and its records. A record owns its
// entities in the order they were appended. Model space ("*Model_Space") and
// the paper-space layouts ("*Paper_Space", "*Paper_Space0", ...) are records
// too.
#include <vector>

#include "cad/dbsymtb.h"
#include "cad/geometry.h"

class AcDbEntity;
class AcDbBlockTableRecordIterator;

class AcDbBlockTableRecord : public AcDbSymbolTableRecord {
 public:
  ACRX_DECLARE_MEMBERS(AcDbBlockTableRecord)
  ~AcDbBlockTableRecord() override;

  // Anonymous blocks (hatch patterns, dimensions, dynamic-block copies) have
  // names like *U12. Setting the name "*U" (a star and one letter) marks the
  // record anonymous and the block table then gives it the next free *U<n>.
  // Loaders set the flag as their file says with setIsAnonymous.
  bool isAnonymous() const { return m_anonymous; }
  Acad::ErrorStatus setIsAnonymous(bool anonymous);
  // True when the definition holds an attribute definition that is not
  // erased (constant ones count).
  bool hasAttributeDefinitions() const;
  // External references: the path of the referenced drawing.
  bool isFromExternalReference() const { return m_xref; }
  bool isFromOverlayReference() const { return m_xref && m_overlay; }
  Acad::ErrorStatus setIsFromExternalReference(bool xref);
  Acad::ErrorStatus setIsFromOverlayReference(bool overlay);
  Acad::ErrorStatus pathName(const ACHAR*& path) const;
  Acad::ErrorStatus setPathName(const ACHAR* path);
  // Model space and paper-space layouts: a layout object is linked, or the
  // name is *Model_Space or *Paper_Space... (for drawings without layout
  // objects).
  bool isLayout() const;
  AcDbObjectId getLayoutId() const { return m_layout; }
  Acad::ErrorStatus setLayoutId(AcDbObjectId layout);

  // The base point in the block's own coordinates.
  AcGePoint3d origin() const { return m_origin; }
  Acad::ErrorStatus setOrigin(const AcGePoint3d& origin);
  Acad::ErrorStatus comments(const ACHAR*& text) const;
  Acad::ErrorStatus setComments(const ACHAR* text);

  // Needs the record open for write. The entity becomes resident (a new
  // handle), owned by this record and on the database's current layer when
  // it has none, and is left open for write: close it. An entity already
  // resident in this database without an owner is linked as it is (handle
  // and open state kept): this is how a file reader links the entities it
  // added with their own handles. eNotInDatabase (this record is not
  // resident), eAlreadyInDb (the entity has an owner), eWrongDatabase,
  // eInvalidOwnerObject (an attribute belongs to a block reference).
  Acad::ErrorStatus appendAcDbEntity(AcDbEntity* entity);
  Acad::ErrorStatus appendAcDbEntity(AcDbObjectId& id, AcDbEntity* entity);
  // Moves entities of this database from the block table records that own
  // them to the end of this one, in the order given, with their handles and
  // what they own (a reference's attributes). Needs this record open for
  // write; the entities need not be open. eNotInDatabase, eNotOpenForWrite,
  // eNullObjectId, eWrongDatabase, eWasErased, eNotAnEntity, and
  // eInvalidOwnerObject for an entity no block table record owns (an
  // attribute); nothing moves when any id is refused. An entity this record
  // owns already stays where it is.
  Acad::ErrorStatus assumeOwnershipOf(const AcDbObjectIdArray& entitiesToMove);
  // From the start (or the end), skipping erased entities when asked.
  Acad::ErrorStatus newIterator(AcDbBlockTableRecordIterator*& iterator, bool atBeginning = true,
                                bool skipDeleted = true) const;
  // The entity ids in order, erased ones included.
  const std::vector<AcDbObjectId>& entityIds() const { return m_entities; }

  // The block references whose block this is, in the order they became
  // references of it, wherever they sit (model space, a layout, inside
  // another block definition). directOnly false adds the references of every
  // block that holds a reference of this one, nested to any depth (each
  // reference once). forceValidity false may list erased references and
  // references not (or no longer) owned by a block; true lists only
  // references that are not erased and whose owner is a block that is not
  // erased. The ids are appended to what ids holds.
  Acad::ErrorStatus getBlockReferenceIds(AcDbObjectIdArray& ids, bool directOnly = true,
                                         bool forceValidity = false) const;

 protected:
  void ownedIdsForErase(AcDbObjectIdArray& ids) const override;
  Acad::ErrorStatus subErase(bool erasing) override;

 private:
  friend struct AcDbInternal;
  std::vector<AcDbObjectId> m_entities;
  AcGePoint3d m_origin;
  AcDbObjectId m_layout;
  std::wstring m_path, m_comments;
  bool m_anonymous = false, m_xref = false, m_overlay = false;
};

// Walks the entities of a block table record. Entities appended while it
// walks are reached.
class AcDbBlockTableRecordIterator {
 public:
  void start(bool atBeginning = true, bool skipDeleted = true);
  bool done() const;
  void step(bool forward = true, bool skipDeleted = true);
  Acad::ErrorStatus getEntityId(AcDbObjectId& id) const;
  Acad::ErrorStatus getEntity(AcDbEntity*& entity, AcDb::OpenMode mode, bool openErasedEntity = false) const;
  // Positions on that entity: eKeyNotFound when the record does not hold it.
  Acad::ErrorStatus seek(AcDbObjectId id);
  const AcDbBlockTableRecord* blockTableRecord() const { return m_record; }

 private:
  friend class AcDbBlockTableRecord;
  explicit AcDbBlockTableRecordIterator(const AcDbBlockTableRecord* record) : m_record(record) {}
  void skipErased(bool forward);
  const AcDbBlockTableRecord* m_record;
  std::ptrdiff_t m_pos = 0;
};

class AcDbBlockTableIterator : public AcDbSymbolTableIterator {
 public:
  using AcDbSymbolTableIterator::getRecord;
  Acad::ErrorStatus getRecord(AcDbBlockTableRecord*& record, AcDb::OpenMode mode,
                              bool openErasedRecord = false) const {
    return getTypedRecord(record, mode, openErasedRecord);
  }

 private:
  friend class AcDbBlockTable;
  using AcDbSymbolTableIterator::AcDbSymbolTableIterator;
};

class AcDbBlockTable : public AcDbSymbolTable {
 public:
  ACRX_DECLARE_MEMBERS(AcDbBlockTable)
  using AcDbSymbolTable::getAt;
  Acad::ErrorStatus getAt(const ACHAR* name, AcDbBlockTableRecord*& record, AcDb::OpenMode mode,
                          bool openErasedRecord = false) const;
  using AcDbSymbolTable::newIterator;
  Acad::ErrorStatus newIterator(AcDbBlockTableIterator*& iterator, bool atBeginning = true,
                                bool skipDeleted = true) const;

 protected:
  const AcRxClass* recordClass() const override;
};

// Names of the model space and paper space records.
constexpr const ACHAR* ACDB_MODEL_SPACE = L"*Model_Space";
constexpr const ACHAR* ACDB_PAPER_SPACE = L"*Paper_Space";
