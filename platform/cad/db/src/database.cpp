// The database: stubs and handles, adding objects, the tables, change
// tracking and the file slot. Header variables are in header.cpp.
#include "internal.h"

// Maps handles to stubs, makes objects resident in a database and builds the default drawing. A
// lookup goes through the handle index to a stub, which keeps its address and owns its object once
// one is loaded. Objects enter through makeResident, which binds object and stub, moves the seed
// and records the tables, layouts and block references it recognises. Objects it adds stay open
// for write until closed. The host services at the end hold the working database, which the
// database's destructor clears if it is the one going away.
std::size_t HandleIndex::slotOf(std::uint64_t h) const {
  // Handles are mostly consecutive: runs of sixteen stay side by side (a
  // file read in order then finds its stubs in the cache), and the runs are
  // mixed so that they spread whatever handles a file uses.
  std::uint64_t run = h >> 4;
  run ^= run >> 33;
  run *= 0xff51afd7ed558ccdull;
  run ^= run >> 33;
  // The low four bits of the handle survive unmixed, which keeps a run of sixteen together. The
  // mask works as a remainder only because the table size is a power of two: 64 at first, then
  // doubled.
  return std::size_t((run << 4) | (h & 15)) & (m_slots.size() - 1);
}

AcDbStub* HandleIndex::find(std::uint64_t handle) const {
  if (m_slots.empty()) return nullptr;
  // Linear probing. The loop ends because insert keeps at least half the slots empty, so a missing
  // handle soon meets a null slot, which is then the result.
  for (std::size_t i = slotOf(handle);; i = (i + 1) & (m_slots.size() - 1)) {
    AcDbStub* s = m_slots[i];
    if (!s || s->handle.value() == handle) return s;
  }
}

void HandleIndex::insert(AcDbStub* stub) {
  // Grows before the table gets more than half full: with 64 slots the 33rd stub gives 66 > 64 and
  // doubles it. An empty table grows here too, so slotOf never sees size zero. Duplicates are not
  // checked; stubFor looks the handle up first.
  if ((m_count + 1) * 2 > m_slots.size()) grow();
  std::size_t i = slotOf(stub->handle.value());
  while (m_slots[i]) i = (i + 1) & (m_slots.size() - 1);
  m_slots[i] = stub;
  ++m_count;
}

void HandleIndex::grow() {
  std::vector<AcDbStub*> old = std::move(m_slots);
  m_slots.assign(old.empty() ? 64 : old.size() * 2, nullptr);
  // Slots depend on the table size, so each stub is inserted anew, and insert counts them again
  // from zero.
  m_count = 0;
  for (AcDbStub* s : old)
    if (s) insert(s);
}

// With create set, an unknown handle gets a stub without an object, so an id can exist before its
// object is loaded.
AcDbStub* AcDbDatabase::Impl::stubFor(std::uint64_t handle, bool create) {
  if (AcDbStub* s = byHandle.find(handle)) return s;
  if (!create) return nullptr;
  AcDbStub& s = stubs.emplace_back();
  s.db = self;
  s.handle = AcDbHandle(handle);
  byHandle.insert(&s);
  return &s;
}

void AcDbDatabase::Impl::addReference(const AcDbStub* block, AcDbObjectId ref) {
  if (block) references[block].push_back(ref);
}

void AcDbDatabase::Impl::removeReference(const AcDbStub* block, AcDbObjectId ref) {
  auto it = references.find(block);
  if (it == references.end()) return;
  auto& v = it->second;
  // Takes out one occurrence only and keeps the others in their order.
  for (auto i = v.begin(); i != v.end(); ++i)
    if (*i == ref) {
      v.erase(i);
      return;
    }
}

// Takes ownership of the object only on success; after an error it still belongs to the caller. A
// null handle means the next free one, taken from the seed.
Acad::ErrorStatus AcDbDatabase::Impl::makeResident(AcDbObject* object, AcDbHandle handle, AcDbObjectId& id) {
  if (!object) return Acad::eNullObjectPointer;
  if (AcDbInternal::stub(object)) return Acad::eAlreadyInDb;
  std::uint64_t h = handle.isNull() ? seed : handle.value();
  AcDbStub* s = stubFor(h, true);
  // A stub without an object is no conflict: ids handed out for it earlier now lead to this
  // object.
  if (s->object) return Acad::eHandleInUse;
  s->object.reset(object);
  AcDbInternal::setStub(object, s);
  AcDbInternal::setWriter(object, true);
  AcDbInternal::setNew(object);
  // Keeps the seed above each handle in use. With seed 10, adding handle 50 makes the seed 51;
  // adding handle 20 after that leaves it there.
  if (h >= seed) seed = h + 1;
  if (h > maxHandle) maxHandle = h;
  id = AcDbObjectId(s);
  order.push_back(id);
  markDirty();

  // The database's own tables and layouts are recognised by class.
  if (blockTable.isNull() && AcDbBlockTable::cast(object)) blockTable = id;
  else if (layerTable.isNull() && AcDbLayerTable::cast(object)) layerTable = id;
  else if (textStyleTable.isNull() && AcDbTextStyleTable::cast(object)) textStyleTable = id;
  else if (AcDbLayout::cast(object)) layouts.push_back(id);
  if (AcDbEntity* e = AcDbEntity::cast(object)) {
    // Only an entity that brings no layer of its own gets the current one.
    if (e->layerId().isNull()) AcDbInternal::setLayerId(e, self->clayer());
    if (AcDbBlockReference* r = AcDbBlockReference::cast(e)) addReference(r->blockTableRecord().stub(), id);
  }
  return Acad::eOk;
}

namespace {
template <typename T>
T* MakeDefault(AcDbDatabase::Impl& db, AcDbObjectId& id) {
  T* o = new T();
  (void)db.makeResident(o, AcDbHandle(), id);
  return o;
}

// Reaches the table through objectAs, not by opening it: the constructor still has it open for
// write, and a second open would be refused. The record itself is closed here.
template <typename Record>
AcDbObjectId AddDefaultRecord(AcDbDatabase::Impl& db, AcDbObjectId table, const ACHAR* name) {
  AcDbObjectId id;
  Record* r = MakeDefault<Record>(db, id);
  (void)r->setName(name);
  (void)objectAs<AcDbSymbolTable>(table)->add(r);
  (void)r->close();
  return id;
}
}  // namespace

AcDbDatabase::AcDbDatabase(bool buildDefaultDrawing, bool) : m_impl(std::make_unique<Impl>(this)) {
  if (!buildDefaultDrawing) return;
  Impl& db = *m_impl;
  // Receives each new id in turn. The table ids need no saving, since makeResident stores them in
  // db; with the seed starting at 1 the three tables take handles 1, 2 and 3.
  AcDbObjectId id;
  // Left open for write while the default records go in.
  MakeDefault<AcDbBlockTable>(db, id);
  MakeDefault<AcDbLayerTable>(db, id);
  MakeDefault<AcDbTextStyleTable>(db, id);
  AddDefaultRecord<AcDbLayerTableRecord>(db, db.layerTable, L"0");
  AddDefaultRecord<AcDbTextStyleTableRecord>(db, db.textStyleTable, L"Standard");
  AcDbObjectId model = AddDefaultRecord<AcDbBlockTableRecord>(db, db.blockTable, ACDB_MODEL_SPACE);
  AcDbObjectId paper = AddDefaultRecord<AcDbBlockTableRecord>(db, db.blockTable, ACDB_PAPER_SPACE);
  int tab = 0;
  for (auto [name, block] : {std::pair{L"Model", model}, std::pair{L"Layout1", paper}}) {
    AcDbLayout* layout = MakeDefault<AcDbLayout>(db, id);
    (void)layout->setLayoutName(name);
    (void)layout->setBlockTableRecordId(block);
    (void)layout->setTabOrder(tab++);
    (void)layout->close();
    AcDbBlockTableRecord* rec = nullptr;
    // AddDefaultRecord has closed the block record, so it is opened again to point back at its
    // layout. The link is thus set on both sides.
    if (acdbOpenObject(rec, block, AcDb::kForWrite) == Acad::eOk) {
      (void)rec->setLayoutId(id);
      (void)rec->close();
    }
  }
  for (AcDbObjectId t : {db.blockTable, db.layerTable, db.textStyleTable}) (void)objectOf(t)->close();
  // A fresh drawing counts as unchanged, although building it marked everything as new and
  // modified.
  clearModified();
}

AcDbDatabase::~AcDbDatabase() {
  AcDbHostApplicationServices* services = acdbHostApplicationServices();
  // Otherwise the services would keep a pointer to a destroyed database.
  if (services->workingDatabase() == this) services->setWorkingDatabase(nullptr);
  // Objects go before the bookkeeping they may look at while being destroyed.
  for (AcDbStub& s : m_impl->stubs) s.object.reset();
}

namespace {
template <typename T>
Acad::ErrorStatus OpenTable(AcDbObjectId id, T*& table, AcDb::OpenMode mode) {
  table = nullptr;
  // A database built without the default drawing has no tables until they are added, and reports
  // that as a missing key.
  if (id.isNull()) return Acad::eKeyNotFound;
  return acdbOpenObject(table, id, mode);
}
}  // namespace

Acad::ErrorStatus AcDbDatabase::getBlockTable(AcDbBlockTable*& table, AcDb::OpenMode mode) {
  return OpenTable(m_impl->blockTable, table, mode);
}
Acad::ErrorStatus AcDbDatabase::getLayerTable(AcDbLayerTable*& table, AcDb::OpenMode mode) {
  return OpenTable(m_impl->layerTable, table, mode);
}
Acad::ErrorStatus AcDbDatabase::getTextStyleTable(AcDbTextStyleTable*& table, AcDb::OpenMode mode) {
  return OpenTable(m_impl->textStyleTable, table, mode);
}
AcDbObjectId AcDbDatabase::blockTableId() const { return m_impl->blockTable; }
AcDbObjectId AcDbDatabase::layerTableId() const { return m_impl->layerTable; }
AcDbObjectId AcDbDatabase::textStyleTableId() const { return m_impl->textStyleTable; }

AcDbObjectId AcDbDatabase::modelSpaceId() const {
  // Looks at the table without opening it, so this works even while someone has it open for write.
  // Without a block table the result is a null id.
  const AcDbSymbolTable* t = objectAs<AcDbSymbolTable>(m_impl->blockTable);
  return t ? AcDbInternal::lookup(t, ACDB_MODEL_SPACE) : AcDbObjectId();
}
AcDbObjectId AcDbDatabase::paperSpaceId() const {
  const AcDbSymbolTable* t = objectAs<AcDbSymbolTable>(m_impl->blockTable);
  return t ? AcDbInternal::lookup(t, ACDB_PAPER_SPACE) : AcDbObjectId();
}

Acad::ErrorStatus AcDbDatabase::getAcDbObjectId(AcDbObjectId& id, bool createIfNotFound, const AcDbHandle& handle,
                                                Adesk::UInt32) {
  id.setNull();
  if (handle.isNull()) return Acad::eNullHandle;
  AcDbStub* s = m_impl->stubFor(handle.value(), createIfNotFound);
  // A stub alone counts as found only when the caller asked for creation; the id is then not valid
  // until an object is added under that handle.
  if (!s || (!createIfNotFound && !s->object)) return Acad::eKeyNotFound;
  id = AcDbObjectId(s);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbDatabase::addAcDbObject(AcDbObjectId& id, AcDbObject* object) {
  return addAcDbObject(id, object, AcDbHandle());
}

Acad::ErrorStatus AcDbDatabase::addAcDbObject(AcDbObjectId& id, AcDbObject* object, const AcDbHandle& handle) {
  id.setNull();
  return m_impl->makeResident(object, handle, id);
}

const std::vector<AcDbObjectId>& AcDbDatabase::objectIds() const { return m_impl->order; }

AcDbHandle AcDbDatabase::handseed() const { return AcDbHandle(m_impl->seed); }

Acad::ErrorStatus AcDbDatabase::setHandseed(const AcDbHandle& handle) {
  // The seed may go down as well as up, but must stay above the highest handle used: with 50 in
  // use, 50 is refused and 51 accepted.
  if (handle.isNull() || handle.value() <= m_impl->maxHandle) return Acad::eInvalidInput;
  if (handle.value() != m_impl->seed) {
    m_impl->seed = handle.value();
    m_impl->markDirty();
  }
  return Acad::eOk;
}

bool AcDbDatabase::isDirty() const { return m_impl->dirty; }
std::uint64_t AcDbDatabase::modificationCount() const { return m_impl->modCount; }

void AcDbDatabase::setOpenWatch(OpenWatch* watch) { m_impl->openWatch = watch; }
AcDbDatabase::OpenWatch* AcDbDatabase::openWatch() const { return m_impl->openWatch; }

// Resets the flags of objects, header and database but leaves modCount running, so a count
// remembered earlier stays comparable.
void AcDbDatabase::clearModified() {
  for (AcDbObjectId id : m_impl->order) AcDbInternal::clearFlags(objectOf(id));
  for (auto& h : m_impl->header) h.modified = false;
  m_impl->dirty = false;
}

Acad::ErrorStatus AcDbDatabase::getFilename(const ACHAR*& name) const {
  // Points into the database's own string, so it holds only until the file name is next set or the
  // database is destroyed.
  name = m_impl->filename.c_str();
  return Acad::eOk;
}
void AcDbDatabase::setFilename(const std::wstring& name) { m_impl->filename = name; }
AcDbFileRecord* AcDbDatabase::fileRecord() const { return m_impl->fileRecord.get(); }
void AcDbDatabase::setFileRecord(std::unique_ptr<AcDbFileRecord> record) { m_impl->fileRecord = std::move(record); }

// ---- host services ----

namespace {
AcDbHostApplicationServices& BuiltInServices() {
  static AcDbHostApplicationServices services;
  return services;
}
AcDbHostApplicationServices* g_services = nullptr;
}  // namespace

AcDbHostApplicationServices* acdbHostApplicationServices() {
  return g_services ? g_services : &BuiltInServices();
}

void acdbSetHostApplicationServices(AcDbHostApplicationServices* services) {
  // Read before the switch, because the working database belongs to the services object and has to
  // be carried over to the new one. Passing null goes back to the built-in services.
  AcDbDatabase* working = acdbHostApplicationServices()->workingDatabase();
  g_services = services;
  acdbHostApplicationServices()->setWorkingDatabase(working);
}
