// Block table records: their entities, flags and the references of them.
#include <unordered_set>

#include "internal.h"

// Keeps the entities of a block as an ordered list of ids and finds the references that show the
// block. An entity enters the list through appendAcDbEntity or changes lists through
// assumeOwnershipOf and MoveEntity; its owner id and the lists must change together. Reference
// queries read the database's references index, keyed by stub, and not the entity lists. Iterators
// keep a position and read the record's list again at each call, so they need the record to stay
// alive.
ACRX_DEFINE_MEMBERS(AcDbBlockTableRecord, AcDbSymbolTableRecord, L"BLOCK_RECORD")
ACRX_DEFINE_MEMBERS(AcDbBlockTable, AcDbSymbolTable, L"TABLE")

AcDbBlockTableRecord::~AcDbBlockTableRecord() = default;

// The write check runs before the assignment, so a refused call leaves the field unchanged.
#define SB_SETTER(SETTER, TYPE, FIELD)              \
  Acad::ErrorStatus AcDbBlockTableRecord::SETTER(TYPE value) { \
    if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk) return es; \
    FIELD = value;                                  \
    return Acad::eOk;                               \
  }
SB_SETTER(setIsAnonymous, bool, m_anonymous)
SB_SETTER(setIsFromExternalReference, bool, m_xref)
SB_SETTER(setIsFromOverlayReference, bool, m_overlay)
SB_SETTER(setLayoutId, AcDbObjectId, m_layout)
#undef SB_SETTER

Acad::ErrorStatus AcDbBlockTableRecord::setOrigin(const AcGePoint3d& origin) {
  if (!Finite(origin)) return Acad::eInvalidInput;
  if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk) return es;
  m_origin = origin;
  return Acad::eOk;
}

// Erased entities keep their place in the list, so each one is tested; the scan ends at the first
// live definition.
bool AcDbBlockTableRecord::hasAttributeDefinitions() const {
  for (AcDbObjectId id : m_entities)
    if (const AcDbObject* o = objectOf(id); o && !o->isErased() && AcDbAttributeDefinition::cast(o)) return true;
  return false;
}

// The pointer leads into m_path itself and holds only until the path is next set or the record is
// destroyed.
Acad::ErrorStatus AcDbBlockTableRecord::pathName(const ACHAR*& path) const {
  path = m_path.c_str();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockTableRecord::setPathName(const ACHAR* path) {
  // Null is refused, while an empty text is accepted and clears the path.
  if (!path) return Acad::eInvalidInput;
  if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk) return es;
  m_path = path;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockTableRecord::comments(const ACHAR*& text) const {
  text = m_comments.c_str();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockTableRecord::setComments(const ACHAR* text) {
  if (!text) return Acad::eInvalidInput;
  if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk) return es;
  m_comments = text;
  return Acad::eOk;
}

bool AcDbBlockTableRecord::isLayout() const {
  if (!m_layout.isNull()) return true;
  const std::wstring& n = name();
  std::wstring_view paper = ACDB_PAPER_SPACE;
  // Model space must match in full, paper space only by its prefix: the paper space name followed
  // by "0" also counts as a layout.
  return NamesEqualNoCase(n, ACDB_MODEL_SPACE) ||
         (n.size() >= paper.size() && NamesEqualNoCase(std::wstring_view(n).substr(0, paper.size()), paper));
}

Acad::ErrorStatus AcDbBlockTableRecord::appendAcDbEntity(AcDbEntity* entity) {
  AcDbObjectId id;
  return appendAcDbEntity(id, entity);
}

Acad::ErrorStatus AcDbBlockTableRecord::appendAcDbEntity(AcDbObjectId& id, AcDbEntity* entity) {
  id.setNull();
  if (!entity) return Acad::eNullObjectPointer;
  if (!isDatabaseResident()) return Acad::eNotInDatabase;
  // This only asks; assertWriteEnabled follows once nothing more can fail, and its result is
  // dropped because this test has passed.
  if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
  // Attributes belong to a block reference, not to a block's entity list.
  if (AcDbAttribute::cast(entity)) return Acad::eInvalidOwnerObject;
  if (entity->isDatabaseResident() && entity->database() != database()) return Acad::eWrongDatabase;
  // An entity with an owner is already held elsewhere; taking it would put one id under two
  // owners.
  if (!entity->ownerId().isNull()) return Acad::eAlreadyInDb;
  if (!entity->isDatabaseResident()) {
    Acad::ErrorStatus es = database()->impl().makeResident(entity, AcDbHandle(), id);
    if (es != Acad::eOk) return es;
  }
  (void)assertWriteEnabled();
  // Read from the entity because makeResident is skipped for one that was resident but had no
  // owner.
  id = entity->objectId();
  AcDbInternal::setOwner(entity, objectId());
  m_entities.push_back(id);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockTableRecord::assumeOwnershipOf(const AcDbObjectIdArray& entitiesToMove) {
  if (!isDatabaseResident()) return Acad::eNotInDatabase;
  if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
  // Every id is checked before anything moves.
  for (int i = 0; i < entitiesToMove.length(); ++i) {
    AcDbObjectId id = entitiesToMove[i];
    if (id.isNull()) return Acad::eNullObjectId;
    if (id.database() != database()) return Acad::eWrongDatabase;
    AcDbObject* o = objectOf(id);
    if (!o) return Acad::eKeyNotFound;
    if (o->isErased()) return Acad::eWasErased;
    if (!AcDbEntity::cast(o)) return Acad::eNotAnEntity;
    if (!objectAs<AcDbBlockTableRecord>(o->ownerId())) return Acad::eInvalidOwnerObject;
  }
  // The first loop proved every lookup here, so none is tested again. An id given twice moves
  // once: the second time its owner is already this block. Entities already here keep their place.
  for (int i = 0; i < entitiesToMove.length(); ++i) {
    AcDbEntity* e = objectAs<AcDbEntity>(entitiesToMove[i]);
    AcDbBlockTableRecord* from = objectAs<AcDbBlockTableRecord>(e->ownerId());
    if (from != this) MoveEntity(e, from, this);
  }
  (void)assertWriteEnabled();
  return Acad::eOk;
}

// Checks nothing itself, so callers must have validated all three objects. The entity keeps its id
// and goes to the end of the new list.
void MoveEntity(AcDbEntity* entity, AcDbBlockTableRecord* from, AcDbBlockTableRecord* to) {
  AcDbObjectId id = entity->objectId();
  std::erase(AcDbInternal::entities(from), id);
  AcDbInternal::touch(from);
  AcDbInternal::setOwner(entity, to->objectId());
  AcDbInternal::touch(entity);
  AcDbInternal::entities(to).push_back(id);
  AcDbInternal::touch(to);
}

Acad::ErrorStatus AcDbBlockTableRecord::newIterator(AcDbBlockTableRecordIterator*& iterator, bool atBeginning,
                                                    bool skipDeleted) const {
  iterator = new AcDbBlockTableRecordIterator(this);
  iterator->start(atBeginning, skipDeleted);
  return Acad::eOk;
}

namespace {
// A reference counts as valid when it is not erased and sits in a block
// that is not erased.
bool ValidReference(AcDbObjectId ref) {
  const AcDbObject* r = objectOf(ref);
  if (!r || r->isErased()) return false;
  const AcDbObject* owner = objectOf(r->ownerId());
  return owner && !owner->isErased() && AcDbBlockTableRecord::cast(owner);
}
}  // namespace

// Appends to ids without clearing it. If A is referenced by r1 inside B, and B by r2 in model
// space, a call on A gives r1 with directOnly, else r1 and r2.
Acad::ErrorStatus AcDbBlockTableRecord::getBlockReferenceIds(AcDbObjectIdArray& ids, bool directOnly,
                                                             bool forceValidity) const {
  if (!isDatabaseResident()) return Acad::eNotInDatabase;
  const auto& index = database()->impl().references;
  std::vector<const AcDbStub*> blocks{AcDbInternal::stub(this)};
  std::unordered_set<const AcDbStub*> seenBlocks{blocks.front()};
  std::unordered_set<const AcDbStub*> seenRefs;
  // Goes by index because blocks grows during the loop, which would invalidate iterators.
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    auto it = index.find(blocks[i]);
    if (it == index.end()) continue;
    for (AcDbObjectId ref : it->second) {
      // A reference skipped here is not followed upwards either, so its holding block is not
      // reached through it.
      if (forceValidity && !ValidReference(ref)) continue;
      if (!seenRefs.insert(ref.stub()).second) continue;
      ids.append(ref);
      if (directOnly) continue;
      // The block holding this reference: its references hold this block too.
      const AcDbObject* r = objectOf(ref);
      AcDbObjectId owner = r ? r->ownerId() : AcDbObjectId();
      // seenBlocks queues each holder once, which also ends the walk if blocks contain each other.
      if (objectAs<AcDbBlockTableRecord>(owner) && seenBlocks.insert(owner.stub()).second)
        blocks.push_back(owner.stub());
    }
  }
  return Acad::eOk;
}

// Erased entities are included too.
void AcDbBlockTableRecord::ownedIdsForErase(AcDbObjectIdArray& ids) const {
  for (AcDbObjectId id : m_entities) ids.append(id);
}

Acad::ErrorStatus AcDbBlockTableRecord::subErase(bool erasing) {
  // Only erasing is refused, not unerasing. Paper space is matched in full here, unlike in
  // isLayout, so names with a suffix pass this test.
  if (erasing && (NamesEqualNoCase(name(), ACDB_MODEL_SPACE) || NamesEqualNoCase(name(), ACDB_PAPER_SPACE)))
    return Acad::eCannotBeErasedByCaller;
  return AcDbSymbolTableRecord::subErase(erasing);
}

// ---- iterator ----

void AcDbBlockTableRecordIterator::start(bool atBeginning, bool skipDeleted) {
  // The size is made signed before subtracting, so an empty list gives -1 and done() is true at
  // once.
  m_pos = atBeginning ? 0 : std::ptrdiff_t(m_record->entityIds().size()) - 1;
  if (skipDeleted) skipErased(atBeginning);
}

bool AcDbBlockTableRecordIterator::done() const {
  return m_pos < 0 || m_pos >= std::ptrdiff_t(m_record->entityIds().size());
}

void AcDbBlockTableRecordIterator::step(bool forward, bool skipDeleted) {
  // Once past either end, stepping back has no effect; only start or seek sets a new position.
  if (done()) return;
  m_pos += forward ? 1 : -1;
  if (skipDeleted) skipErased(forward);
}

// Stays put on a live entity. With live, erased, live, a step from 0 lands on 1 and moves on to 2.
void AcDbBlockTableRecordIterator::skipErased(bool forward) {
  while (!done() && m_record->entityIds()[std::size_t(m_pos)].isErased()) m_pos += forward ? 1 : -1;
}

Acad::ErrorStatus AcDbBlockTableRecordIterator::getEntityId(AcDbObjectId& id) const {
  if (done()) {
    id.setNull();
    return Acad::eInvalidIndex;
  }
  id = m_record->entityIds()[std::size_t(m_pos)];
  return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockTableRecordIterator::getEntity(AcDbEntity*& entity, AcDb::OpenMode mode,
                                                          bool openErasedEntity) const {
  entity = nullptr;
  AcDbObjectId id;
  Acad::ErrorStatus es = getEntityId(id);
  return es != Acad::eOk ? es : acdbOpenAcDbEntity(entity, id, mode, openErasedEntity);
}

// A linear search that also finds erased entities; when the id is absent the position stays as it
// was.
Acad::ErrorStatus AcDbBlockTableRecordIterator::seek(AcDbObjectId id) {
  const auto& ids = m_record->entityIds();
  for (std::size_t i = 0; i < ids.size(); ++i)
    if (ids[i] == id) {
      m_pos = std::ptrdiff_t(i);
      return Acad::eOk;
    }
  return Acad::eKeyNotFound;
}

// ---- the table ----

const AcRxClass* AcDbBlockTable::recordClass() const { return AcDbBlockTableRecord::desc(); }

// The same flag serves lookup and opening, so an erased record that is found can also be opened.
Acad::ErrorStatus AcDbBlockTable::getAt(const ACHAR* name, AcDbBlockTableRecord*& record, AcDb::OpenMode mode,
                                        bool openErasedRecord) const {
  record = nullptr;
  AcDbObjectId id;
  Acad::ErrorStatus es = getAt(name, id, openErasedRecord);
  return es != Acad::eOk ? es : acdbOpenObject(record, id, mode, openErasedRecord);
}

Acad::ErrorStatus AcDbBlockTable::newIterator(AcDbBlockTableIterator*& iterator, bool atBeginning,
                                              bool skipDeleted) const {
  iterator = new AcDbBlockTableIterator(this);
  iterator->start(atBeginning, skipDeleted);
  return Acad::eOk;
}
