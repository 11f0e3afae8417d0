#pragma once
// The database's bookkeeping shared by its source files: stubs (what an id
// points at), the database's inner state and privileged access to objects.
#include <cmath>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cad/dbmain.h"
#include "units_common.h"

struct AcDbStub {
  AcDbDatabase* db = nullptr;
  AcDbHandle handle;
  std::unique_ptr<AcDbObject> object;  // null for a handle not loaded yet
};

// Stubs by handle: open addressing over stub pointers (a drawing holds
// objects by the hundred thousand and a node-based map costs five times the
// memory). Stubs are never removed.
class HandleIndex {
 public:
  AcDbStub* find(std::uint64_t handle) const;
  void insert(AcDbStub* stub);

 private:
  std::size_t slotOf(std::uint64_t handle) const;
  void grow();
  std::vector<AcDbStub*> m_slots;
  std::size_t m_count = 0;
};

struct AcDbDatabase::Impl {
  explicit Impl(AcDbDatabase* owner) : self(owner) {}

  AcDbDatabase* self;
  std::deque<AcDbStub> stubs;  // stable addresses
  HandleIndex byHandle;
  std::vector<AcDbObjectId> order;
  std::uint64_t seed = 1;
  std::uint64_t maxHandle = 0;
  AcDbObjectId blockTable, layerTable, textStyleTable;

  struct HeaderEntry {
    std::wstring name;
    AcDbHeaderValue value;
    bool modified = false;
  };
  std::vector<HeaderEntry> header;
  std::unordered_map<std::wstring, std::size_t> headerIndex;
  // The unit settings of the header, kept current by storeHeader: every
  // distance and angle text needs them, an export several per reference.
  sb::cad::units::Settings units;

  // Block table record stub -> references of it, in the order they came.
  std::unordered_map<const AcDbStub*, std::vector<AcDbObjectId>> references;
  std::vector<AcDbObjectId> layouts;
  AcDbObjectId currentLayout;  // chosen paper layout (null: by block name)
  std::wstring activeLayoutName;
  AcDbObjectId clayerCache;  // see AcDbDatabase::clayer

  AcDbDatabase::OpenWatch* openWatch = nullptr;

  bool dirty = false;
  std::uint64_t modCount = 0;
  std::wstring filename;
  std::unique_ptr<AcDbFileRecord> fileRecord;
  // The file records of the objects that have one (AcDbObject::fileRecord).
  std::unordered_map<const AcDbObject*, std::unique_ptr<AcDbFileRecord>> objectRecords;

  AcDbStub* stubFor(std::uint64_t handle, bool create);
  Acad::ErrorStatus makeResident(AcDbObject* object, AcDbHandle handle, AcDbObjectId& id);
  void markDirty() {
    dirty = true;
    ++modCount;
  }
  const HeaderEntry* findHeader(std::wstring_view key) const;
  void storeHeader(const std::wstring& key, AcDbHeaderValue value);
  void addReference(const AcDbStub* block, AcDbObjectId ref);
  void removeReference(const AcDbStub* block, AcDbObjectId ref);
};

// Privileged access to the objects' private state for the database's own
// code. Not part of the interface.
struct AcDbInternal {
  static AcDbStub* stub(const AcDbObject* o) { return o->m_stub; }
  static void setStub(AcDbObject* o, AcDbStub* s) { o->m_stub = s; }
  static void setOwner(AcDbObject* o, AcDbObjectId owner) {
    if (!o->m_owner.isNull() && o->m_owner != owner) o->m_ownerChanged = true;
    o->m_owner = owner;
  }
  static void setWriter(AcDbObject* o, bool w) { o->m_writer = w; }
  static void setNew(AcDbObject* o) { o->m_new = true; o->m_modified = true; }
  static void clearFlags(AcDbObject* o) { o->m_new = o->m_modified = o->m_ownerChanged = false; }
  // Erase or un-erase as part of the owner's erase.
  static void eraseWithOwner(AcDbObject* o, bool erasing) {
    if (erasing ? o->m_erased : !o->m_erasedWithOwner) return;
    o->m_erased = erasing;
    o->m_erasedWithOwner = erasing;
    touch(o);
  }
  static bool writer(const AcDbObject* o) { return o->m_writer; }
  static bool hasFileRecord(const AcDbObject* o) { return o->m_hasFileRecord; }
  static std::uint8_t readers(const AcDbObject* o) { return o->m_readers; }
  static Acad::ErrorStatus openRead(AcDbObject* o) {
    if (o->m_readers == 0xFF) return Acad::eAtMaxReaders;
    ++o->m_readers;
    return Acad::eOk;
  }
  static Acad::ErrorStatus openNotify(AcDbObject* o) {
    if (o->m_notifiers == 0xFF) return Acad::eAtMaxReaders;
    ++o->m_notifiers;
    return Acad::eOk;
  }
  static void ownedIds(const AcDbObject* o, AcDbObjectIdArray& ids) { o->ownedIdsForErase(ids); }
  static void subentities(const AcDbEntity* e, AcDbObjectIdArray& ids) { e->subentityIds(ids); }
  // A change made by the database itself on an object nobody need have open
  // (cascaded erase, sub-entity layers).
  static void touch(AcDbObject* o);
  static void setLayerId(AcDbEntity* e, AcDbObjectId layer) { e->m_layer = layer; }
  static std::vector<AcDbObjectId>& entities(AcDbBlockTableRecord* r) { return r->m_entities; }
  static std::vector<AcDbObjectId>& attributes(AcDbBlockReference* r) { return r->m_attributes; }
  static std::vector<AcDbObjectId>& records(AcDbSymbolTable* t) { return t->m_records; }
  static void indexRecord(AcDbSymbolTable* t, AcDbSymbolTableRecord* r);
  static void unindexRecord(AcDbSymbolTable* t, const AcDbSymbolTableRecord* r);
  static AcDbObjectId lookup(const AcDbSymbolTable* t, std::wstring_view name);
  static const std::wstring& rawName(const AcDbSymbolTableRecord* r) { return r->m_name; }
  static void setRawName(AcDbSymbolTableRecord* r, std::wstring n) { r->m_name = std::move(n); }
};

// Moves an entity from the end of one block table record's list to the end
// of another's, as a change of both and of the entity.
void MoveEntity(AcDbEntity* entity, AcDbBlockTableRecord* from, AcDbBlockTableRecord* to);

// The object behind an id, without opening it (null for none).
inline AcDbObject* objectOf(AcDbObjectId id) {
  AcDbStub* s = id.stub();
  return s ? s->object.get() : nullptr;
}
template <typename T>
T* objectAs(AcDbObjectId id) {
  return T::cast(objectOf(id));
}

// Case folding for names compared ignoring case.
std::wstring FoldName(std::wstring_view name);
bool NamesEqualNoCase(std::wstring_view a, std::wstring_view b);
// A copy of a text as a buffer for acutDelBuffer.
ACHAR* NewBuffer(std::wstring_view text);
inline bool Finite(double v) { return std::isfinite(v); }
inline bool Finite(const AcGePoint3d& p) { return Finite(p.x) && Finite(p.y) && Finite(p.z); }
inline bool Finite(const AcGeVector3d& p) { return Finite(p.x) && Finite(p.y) && Finite(p.z); }
