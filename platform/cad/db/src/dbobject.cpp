// Objects: residence, the open and close rules, change tracking and erase.
#include "internal.h"

// Governs who may read or change an object and records that a change took place. An object outside
// a database is freely usable; a resident one is opened through its id, which sets a writer flag
// or raises a reader or notifier count, and each close releases one of these. Changes pass through
// assertWriteEnabled, which also marks object and database as modified, while touch does the same
// marking for changes the database makes itself. Erasing sets flags and spreads to owned objects,
// so it can be undone.
ACRX_DEFINE_MEMBERS(AcDbObject, AcRxObject, L"")
ACRX_DEFINE_MEMBERS(AcDbOpaqueObject, AcDbObject, L"")

AcDbObject::~AcDbObject() = default;

AcDbObjectId AcDbObject::objectId() const { return AcDbObjectId(m_stub); }
AcDbHandle AcDbObject::handle() const { return m_stub ? m_stub->handle : AcDbHandle(); }
void AcDbObject::getAcDbHandle(AcDbHandle& h) const { h = handle(); }
AcDbDatabase* AcDbObject::database() const { return m_stub ? m_stub->db : nullptr; }
AcDbDatabase* AcDbObject::databaseOrWorking() const {
  return m_stub ? m_stub->db : acdbHostApplicationServices()->workingDatabase();
}

Acad::ErrorStatus AcDbObject::setOwnerId(AcDbObjectId owner) {
  // Checked before write access, so that a refused owner leaves no trace of a change. A null owner
  // is allowed.
  if (m_stub && !owner.isNull() && owner.database() != m_stub->db) return Acad::eWrongDatabase;
  if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk) return es;
  // An entity of a block that goes to another block moves into its list, so
  // that the block and its owner never disagree.
  auto* entity = AcDbEntity::cast(this);
  auto* from = objectAs<AcDbBlockTableRecord>(m_owner);
  auto* to = objectAs<AcDbBlockTableRecord>(owner);
  // Only a move between two block records touches their entity lists; in other cases just the
  // owner id changes.
  if (entity && from && to && from != to) {
    MoveEntity(entity, from, to);
    return Acad::eOk;
  }
  AcDbInternal::setOwner(this, owner);
  return Acad::eOk;
}

AcDbFileRecord* AcDbObject::fileRecord() const {
  // Saves a map lookup for objects without a record. The flag is set only on resident objects, so
  // m_stub can be used below.
  if (!m_hasFileRecord) return nullptr;
  auto& records = m_stub->db->impl().objectRecords;
  auto it = records.find(this);
  return it == records.end() ? nullptr : it->second.get();
}

void AcDbObject::setFileRecord(std::unique_ptr<AcDbFileRecord> record) {
  // Records are kept by the database, so one given to an object outside it is dropped.
  if (!m_stub) return;
  auto& records = m_stub->db->impl().objectRecords;
  m_hasFileRecord = record != nullptr;
  if (record)
    records[this] = std::move(record);
  else
    records.erase(this);
}

bool AcDbObject::isReadEnabled() const { return !m_stub || m_writer || m_readers > 0; }
bool AcDbObject::isWriteEnabled() const { return !m_stub || m_writer; }
bool AcDbObject::isNotifyEnabled() const { return m_notifiers > 0; }

// More than a check: success already counts as a modification. Call it before changing a member,
// and change nothing if it fails.
Acad::ErrorStatus AcDbObject::assertWriteEnabled() {
  if (m_stub && !m_writer) return Acad::eNotOpenForWrite;
  ++m_modCount;
  m_modified = true;
  if (m_stub) m_stub->db->impl().markDirty();
  return Acad::eOk;
}

void AcDbInternal::touch(AcDbObject* o) {
  ++o->m_modCount;
  o->m_modified = true;
  if (o->m_stub) o->m_stub->db->impl().markDirty();
}

Acad::ErrorStatus AcDbObject::close() {
  if (!m_stub) return Acad::eNotInDatabase;
  // Releases one hold per call, the writer first, then readers, then notifiers. With two readers
  // and one notifier, three closes succeed and the fourth returns eNotOpenForRead.
  if (m_writer) m_writer = false;
  else if (m_readers > 0) --m_readers;
  else if (m_notifiers > 0) --m_notifiers;
  else return Acad::eNotOpenForRead;
  return Acad::eOk;
}

namespace {
// The host refuses to change entities on locked layers.
bool OnLockedLayer(const AcDbObject* o) {
  const AcDbEntity* e = AcDbEntity::cast(o);
  if (!e) return false;
  const AcDbLayerTableRecord* layer = objectAs<AcDbLayerTableRecord>(e->layerId());
  return layer && layer->isLocked();
}
}  // namespace

Acad::ErrorStatus AcDbObject::upgradeOpen() {
  if (!m_stub) return Acad::eNotInDatabase;
  if (m_writer) return Acad::eWasOpenedForWrite;
  if (m_readers == 0) return Acad::eNotOpenForRead;
  // The single reader is taken to be the caller and becomes the writer; with a second one,
  // somebody else would be reading during the change. A failed upgrade leaves the reader count as
  // it was.
  if (m_readers > 1) return Acad::eWasOpenedForRead;
  if (OnLockedLayer(this)) return Acad::eOnLockedLayer;
  m_readers = 0;
  m_writer = true;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbObject::downgradeOpen() {
  if (!m_stub) return Acad::eNotInDatabase;
  if (!m_writer) return Acad::eNotOpenForWrite;
  m_writer = false;
  // One is right without looking at the old count, since opening for read is refused while there
  // is a writer.
  m_readers = 1;
  return Acad::eOk;
}

void AcDbObject::ownedIdsForErase(AcDbObjectIdArray&) const {}
Acad::ErrorStatus AcDbObject::subErase(bool) { return Acad::eOk; }

namespace {
void CascadeErase(const AcDbObject* parent, bool erasing) {
  AcDbObjectIdArray ids;
  AcDbInternal::ownedIds(parent, ids);
  for (const AcDbObjectId& id : ids) {
    AcDbObject* child = objectOf(id);
    if (!child) continue;
    bool before = child->isErased();
    AcDbInternal::eraseWithOwner(child, erasing);
    // Goes deeper only where the child's state changed. A child that was already erased by itself
    // keeps its whole subtree as it is.
    if (child->isErased() != before) CascadeErase(child, erasing);
  }
}
}  // namespace

Acad::ErrorStatus AcDbObject::erase(bool erasing) {
  if (!m_stub) return Acad::eNotInDatabase;
  if (!m_writer) return Acad::eNotOpenForWrite;
  if (erasing && m_erased) return Acad::eWasErased;
  if (!erasing && !m_erased) return Acad::eWasNotErased;
  // Runs before any flag changes, so a class can refuse the erase by returning an error.
  if (Acad::ErrorStatus es = subErase(erasing); es != Acad::eOk) return es;
  (void)assertWriteEnabled();
  m_erased = erasing;
  // Marks this as an erase of its own, not one through the owner. If an entity is erased, then its
  // block is erased and un-erased, the entity stays erased; those that went with the block come
  // back.
  m_erasedWithOwner = false;
  CascadeErase(this, erasing);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbOpaqueObject::setDxfClassName(std::wstring name) {
  if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk) return es;
  m_dxfName = std::move(name);
  return Acad::eOk;
}

Acad::ErrorStatus acdbOpenAcDbObject(AcDbObject*& obj, AcDbObjectId id, AcDb::OpenMode mode, bool openErased) {
  obj = nullptr;
  if (id.isNull()) return Acad::eNullObjectId;
  AcDbObject* o = objectOf(id);
  if (!o) return Acad::eKeyNotFound;
  if (o->isErased() && !openErased) return Acad::eWasErased;
  switch (mode) {
    case AcDb::kForRead: {
      if (AcDbInternal::writer(o)) return Acad::eWasOpenedForWrite;
      Acad::ErrorStatus es = AcDbInternal::openRead(o);
      if (es != Acad::eOk) return es;
      break;
    }
    // Writing needs the object to itself: any reader or writer blocks it, and so does a locked
    // layer, which still allows reading. Opening for notify is possible alongside both.
    case AcDb::kForWrite:
      if (AcDbInternal::writer(o)) return Acad::eWasOpenedForWrite;
      if (AcDbInternal::readers(o) > 0) return Acad::eWasOpenedForRead;
      if (OnLockedLayer(o)) return Acad::eOnLockedLayer;
      AcDbInternal::setWriter(o, true);
      break;
    case AcDb::kForNotify: {
      Acad::ErrorStatus es = AcDbInternal::openNotify(o);
      if (es != Acad::eOk) return es;
      break;
    }
    default:
      return Acad::eInvalidInput;
  }
  obj = o;
  // Told only of successful opens, after the object's state has been set.
  if (AcDbDatabase::OpenWatch* watch = id.database()->impl().openWatch) watch->opened(*o);
  return Acad::eOk;
}

Acad::ErrorStatus acdbOpenAcDbEntity(AcDbEntity*& ent, AcDbObjectId id, AcDb::OpenMode mode, bool openErased) {
  ent = nullptr;
  // Tested before opening, so that an object of the wrong kind is not left open. Null and unloaded
  // ids pass on to the general open, which picks the error.
  if (!id.isNull() && objectOf(id) && !AcDbEntity::cast(objectOf(id))) return Acad::eNotAnEntity;
  AcDbObject* o = nullptr;
  Acad::ErrorStatus es = acdbOpenAcDbObject(o, id, mode, openErased);
  if (es == Acad::eOk) ent = AcDbEntity::cast(o);
  return es;
}

// ---- ids ----

const AcDbObjectId AcDbObjectId::kNull;

// An erased object is still valid here; only a missing one is not.
bool AcDbObjectId::isValid() const { return m_stub && m_stub->object; }
bool AcDbObjectId::isErased() const { return m_stub && m_stub->object && m_stub->object->isErased(); }
AcDbHandle AcDbObjectId::handle() const { return m_stub ? m_stub->handle : AcDbHandle(); }
AcDbDatabase* AcDbObjectId::database() const { return m_stub ? m_stub->db : nullptr; }
const AcRxClass* AcDbObjectId::objectClass() const {
  return m_stub && m_stub->object ? m_stub->object->isA() : nullptr;
}
bool operator<(const AcDbObjectId& a, const AcDbObjectId& b) {
  if (a.m_stub == b.m_stub) return false;
  // Null ids sort first, then ids are grouped by database and ordered by handle within it.
  // Databases are compared with std::less because a plain < on unrelated pointers gives no
  // dependable order.
  if (!a.m_stub || !b.m_stub) return !a.m_stub;
  if (a.m_stub->db != b.m_stub->db) return std::less<const AcDbDatabase*>()(a.m_stub->db, b.m_stub->db);
  return a.m_stub->handle < b.m_stub->handle;
}
