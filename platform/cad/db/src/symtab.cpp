// Symbol tables and their records: names, case-blind lookup, iteration.
#include "internal.h"

ACRX_DEFINE_MEMBERS(AcDbSymbolTableRecord, AcDbObject, L"")
ACRX_DEFINE_MEMBERS(AcDbSymbolTable, AcDbObject, L"TABLE")
ACRX_DEFINE_MEMBERS(AcDbLayerTableRecord, AcDbSymbolTableRecord, L"LAYER")
ACRX_DEFINE_MEMBERS(AcDbLayerTable, AcDbSymbolTable, L"TABLE")
ACRX_DEFINE_MEMBERS(AcDbTextStyleTableRecord, AcDbSymbolTableRecord, L"STYLE")
ACRX_DEFINE_MEMBERS(AcDbTextStyleTable, AcDbSymbolTable, L"TABLE")

struct AcDbSymbolTable::Index {
  // A name is free as soon as its record leaves this map, even though the erased record stays
  // listed in m_records.
  std::unordered_map<std::wstring, AcDbObjectId> live;  // folded name -> record not erased
  int nextAnonymous = 1;
};

AcDbSymbolTable::AcDbSymbolTable() : m_index(std::make_unique<Index>()) {}
AcDbSymbolTable::~AcDbSymbolTable() = default;

// Overwrites whatever entry the folded name already has, so callers look the name up first.
void AcDbInternal::indexRecord(AcDbSymbolTable* t, AcDbSymbolTableRecord* r) {
  t->m_index->live[FoldName(r->m_name)] = r->objectId();
}

// Works from the current m_name, so it has to run before a rename. The id comparison keeps a
// record from removing an entry that now belongs to another record of the same name.
void AcDbInternal::unindexRecord(AcDbSymbolTable* t, const AcDbSymbolTableRecord* r) {
  auto it = t->m_index->live.find(FoldName(r->m_name));
  if (it != t->m_index->live.end() && it->second == r->objectId()) t->m_index->live.erase(it);
}

AcDbObjectId AcDbInternal::lookup(const AcDbSymbolTable* t, std::wstring_view name) {
  auto it = t->m_index->live.find(FoldName(name));
  return it == t->m_index->live.end() ? AcDbObjectId() : it->second;
}

namespace {
AcDbSymbolTable* OwningTable(const AcDbSymbolTableRecord* r) { return objectAs<AcDbSymbolTable>(r->ownerId()); }
}  // namespace

// ---- records ----

Acad::ErrorStatus AcDbSymbolTableRecord::getName(ACHAR*& name) const {
  // The caller owns this copy and frees it with acutDelBuffer.
  name = NewBuffer(m_name);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSymbolTableRecord::getName(const ACHAR*& name) const {
  // Points into m_name itself, so the pointer must not be freed and does not outlive the next
  // setName.
  name = m_name.c_str();
  return Acad::eOk;
}

// Renames the record and keeps the owning table's index in step. A record without a table, or an
// erased one, is renamed with no duplicate test, because it has no index entry to protect.
Acad::ErrorStatus AcDbSymbolTableRecord::setName(const ACHAR* name) {
  if (!name || !*name) return Acad::eInvalidInput;
  std::wstring n = name;
  AcDbSymbolTable* table = OwningTable(this);
  if (table && !isErased()) {
    AcDbObjectId other = AcDbInternal::lookup(table, n);
    // Finding itself is no conflict: a change of case alone, such as "Walls" to "WALLS", folds to
    // the same key and goes through.
    if (!other.isNull() && other != objectId()) return Acad::eDuplicateRecordName;
  }
  if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk) return es;
  // The key is computed from m_name, so the old entry must go before the name changes. Otherwise
  // the old name would stay in the map and still lead to this record.
  if (table && !isErased()) AcDbInternal::unindexRecord(table, this);
  m_name = std::move(n);
  if (table && !isErased()) AcDbInternal::indexRecord(table, this);
  // "*U" and the like ask for an anonymous block; see AcDbBlockTableRecord.
  if (AcDbBlockTableRecord* b = AcDbBlockTableRecord::cast(this); b && m_name.size() == 2 && m_name[0] == L'*')
    (void)b->setIsAnonymous(true);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSymbolTableRecord::setIsDependent(bool dependent) {
  if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk) return es;
  m_dependent = dependent;
  return Acad::eOk;
}

// Moves the record out of the name index on erase and back into it on unerase. A record without a
// table has no entry to keep.
Acad::ErrorStatus AcDbSymbolTableRecord::subErase(bool erasing) {
  AcDbSymbolTable* table = OwningTable(this);
  if (!table) return Acad::eOk;
  if (erasing) {
    AcDbInternal::unindexRecord(table, this);
  } else {
    // Another record may have taken the name while this one was erased; bringing it back would
    // then put two live records under one key.
    if (!AcDbInternal::lookup(table, m_name).isNull()) return Acad::eDuplicateRecordName;
    AcDbInternal::indexRecord(table, this);
  }
  return Acad::eOk;
}

// ---- tables ----

const AcRxClass* AcDbSymbolTable::recordClass() const { return AcDbSymbolTableRecord::desc(); }

// Asks the index first, so a live record wins over an erased one of the same name. Erased records
// are not in the index and are found by a linear scan, made on request.
Acad::ErrorStatus AcDbSymbolTable::getAt(const ACHAR* name, AcDbObjectId& id, bool getErasedRecord) const {
  id.setNull();
  if (!name) return Acad::eInvalidInput;
  id = AcDbInternal::lookup(this, name);
  if (!id.isNull()) return Acad::eOk;
  if (getErasedRecord) {
    // If several erased records share the name, the first in m_records is returned.
    for (AcDbObjectId r : m_records)
      if (const auto* rec = objectAs<AcDbSymbolTableRecord>(r); rec && NamesEqualNoCase(rec->name(), name)) {
        id = r;
        return Acad::eOk;
      }
  }
  return Acad::eKeyNotFound;
}

Acad::ErrorStatus AcDbSymbolTable::getAt(const ACHAR* name, AcDbSymbolTableRecord*& record, AcDb::OpenMode mode,
                                         bool openErasedRecord) const {
  record = nullptr;
  AcDbObjectId id;
  Acad::ErrorStatus es = getAt(name, id, openErasedRecord);
  // The flag is passed on to the open as well, since the id found may be that of an erased record.
  return es != Acad::eOk ? es : acdbOpenObject(record, id, mode, openErasedRecord);
}

bool AcDbSymbolTable::has(const ACHAR* name) const {
  return name && !AcDbInternal::lookup(this, name).isNull();
}

bool AcDbSymbolTable::has(AcDbObjectId id) const {
  const AcDbObject* o = objectOf(id);
  // Unlike the lookup by name, this goes by ownership: the object must be live and name this table
  // as its owner.
  return o && !o->isErased() && o->ownerId() == objectId();
}

Acad::ErrorStatus AcDbSymbolTable::add(AcDbSymbolTableRecord* record) {
  AcDbObjectId id;
  return add(id, record);
}

// Takes in a record that has no owner yet, making it resident in this database if it is not
// already. The argument checks come before anything is written to the record or to m_records.
Acad::ErrorStatus AcDbSymbolTable::add(AcDbObjectId& id, AcDbSymbolTableRecord* record) {
  id.setNull();
  if (!record) return Acad::eNullObjectPointer;
  if (!isDatabaseResident()) return Acad::eNotInDatabase;
  if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
  if (!record->isKindOf(recordClass())) return Acad::eWrongObjectType;
  if (record->isDatabaseResident() && record->database() != database()) return Acad::eWrongDatabase;
  // A record that is resident but has no owner passes this test; it is adopted below without a
  // second makeResident.
  if (!record->ownerId().isNull()) return Acad::eAlreadyInDb;
  AcDbBlockTableRecord* block = AcDbBlockTableRecord::cast(record);
  // A working copy: the record gets its final name further down, once makeResident has succeeded.
  std::wstring name = AcDbInternal::rawName(record);
  // The counter starts at 1 and is shared by all prefixes of the table: adding "*U" and then "*D"
  // to a fresh table gives "*U1" and "*D2". Numbers whose name is already taken are passed over.
  if (block && block->isAnonymous() && name.size() == 2 && name[0] == L'*') {
    // The next free *U<n> (or *D<n>...) for a block added anonymously.
    do name = AcDbInternal::rawName(record) + std::to_wstring(m_index->nextAnonymous++);
    while (!AcDbInternal::lookup(this, name).isNull());
  }
  if (name.empty()) return Acad::eInvalidInput;
  // An erased record may carry a name that is in use, because it is not entered in the index.
  if (!record->isErased() && !AcDbInternal::lookup(this, name).isNull()) return Acad::eDuplicateRecordName;
  if (!record->isDatabaseResident()) {
    Acad::ErrorStatus es = database()->impl().makeResident(record, AcDbHandle(), id);
    if (es != Acad::eOk) return es;
  }
  (void)assertWriteEnabled();
  // Needed for the record that was resident beforehand, where makeResident did not run and id is
  // still null.
  id = record->objectId();
  // The name has to be in place before indexRecord, which takes its key from the record.
  AcDbInternal::setRawName(record, name);
  AcDbInternal::setOwner(record, objectId());
  m_records.push_back(id);
  if (!record->isErased()) AcDbInternal::indexRecord(this, record);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSymbolTable::newIterator(AcDbSymbolTableIterator*& iterator, bool atBeginning,
                                               bool skipDeleted) const {
  // The caller receives ownership of the iterator and deletes it.
  iterator = new AcDbSymbolTableIterator(this);
  iterator->start(atBeginning, skipDeleted);
  return Acad::eOk;
}

// ---- iterators ----

void AcDbSymbolTableIterator::start(bool atBeginning, bool skipDeleted) {
  // With no records this gives 0 or -1, and done() is true for both.
  m_pos = atBeginning ? 0 : std::ptrdiff_t(ids().size()) - 1;
  if (skipDeleted) skipErased(atBeginning);
}

bool AcDbSymbolTableIterator::done() const { return m_pos < 0 || m_pos >= std::ptrdiff_t(ids().size()); }

// Once the position has left the list at either end, stepping does nothing, not even in the
// opposite direction; start or seek is needed to go on.
void AcDbSymbolTableIterator::step(bool forward, bool skipDeleted) {
  if (done()) return;
  m_pos += forward ? 1 : -1;
  if (skipDeleted) skipErased(forward);
}

// Moves in the direction of travel and stays put if the current record is live. If the rest are
// erased, it ends in the done() state.
void AcDbSymbolTableIterator::skipErased(bool forward) {
  while (!done() && ids()[std::size_t(m_pos)].isErased()) m_pos += forward ? 1 : -1;
}

Acad::ErrorStatus AcDbSymbolTableIterator::getRecordId(AcDbObjectId& id) const {
  if (done()) {
    id.setNull();
    return Acad::eInvalidIndex;
  }
  id = ids()[std::size_t(m_pos)];
  return Acad::eOk;
}

Acad::ErrorStatus AcDbSymbolTableIterator::getRecord(AcDbSymbolTableRecord*& record, AcDb::OpenMode mode,
                                                     bool openErasedRecord) const {
  return getTypedRecord(record, mode, openErasedRecord);
}

// Does not skip erased records, and leaves the position as it was when the id is not in the list.
Acad::ErrorStatus AcDbSymbolTableIterator::seek(AcDbObjectId id) {
  for (std::size_t i = 0; i < ids().size(); ++i)
    if (ids()[i] == id) {
      m_pos = std::ptrdiff_t(i);
      return Acad::eOk;
    }
  return Acad::eKeyNotFound;
}

// ---- layers ----

const AcRxClass* AcDbLayerTable::recordClass() const { return AcDbLayerTableRecord::desc(); }

Acad::ErrorStatus AcDbLayerTable::getAt(const ACHAR* name, AcDbLayerTableRecord*& record, AcDb::OpenMode mode,
                                        bool openErasedRecord) const {
  record = nullptr;
  AcDbObjectId id;
  Acad::ErrorStatus es = getAt(name, id, openErasedRecord);
  return es != Acad::eOk ? es : acdbOpenObject(record, id, mode, openErasedRecord);
}

Acad::ErrorStatus AcDbLayerTable::newIterator(AcDbLayerTableIterator*& iterator, bool atBeginning,
                                              bool skipDeleted) const {
  iterator = new AcDbLayerTableIterator(this);
  iterator->start(atBeginning, skipDeleted);
  return Acad::eOk;
}

// Each setter stores its flag after assertWriteEnabled has agreed; a refusal leaves the field
// unchanged.
#define SB_FLAG_SETTER(CLASS, SETTER, FIELD)        \
  Acad::ErrorStatus CLASS::SETTER(bool value) {     \
    if (Acad::ErrorStatus es = assertWriteEnabled(); \
        es != Acad::eOk)                            \
      return es;                                    \
    FIELD = value;                                  \
    return Acad::eOk;                               \
  }
SB_FLAG_SETTER(AcDbLayerTableRecord, setIsOff, m_off)
SB_FLAG_SETTER(AcDbLayerTableRecord, setIsFrozen, m_frozen)
SB_FLAG_SETTER(AcDbLayerTableRecord, setIsLocked, m_locked)
SB_FLAG_SETTER(AcDbLayerTableRecord, setIsHidden, m_hidden)
#undef SB_FLAG_SETTER

Acad::ErrorStatus AcDbLayerTableRecord::setColorIndex(Adesk::Int16 color) {
  // Both ends count: 1 and 255 are accepted, 0, 256 and negative values are refused.
  if (color < 1 || color > 255) return Acad::eInvalidInput;
  if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk) return es;
  m_color = color;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLayerTableRecord::subErase(bool erasing) {
  // Layer "0" and the database's current layer cannot be erased. Unerasing skips this test, as
  // does a layer without a database.
  if (erasing && database()) {
    if (name() == L"0" || database()->clayer() == objectId()) return Acad::eCannotBeErasedByCaller;
  }
  // The base call changes the name index, so it comes after the refusals; a refused layer can
  // still be found by name.
  return AcDbSymbolTableRecord::subErase(erasing);
}

// ---- text styles ----

const AcRxClass* AcDbTextStyleTable::recordClass() const { return AcDbTextStyleTableRecord::desc(); }
