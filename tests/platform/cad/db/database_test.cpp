// Opening rules, erase, handles and ids, file-layer support (chosen
// handles, linking, change tracking) and header variables.
#include "testsupport/drawing.h"

namespace {
using cadtest::Drawing;
using cadtest::Ok;

class Database : public Drawing {};

AcDb::OpenMode kR = AcDb::kForRead, kW = AcDb::kForWrite, kN = AcDb::kForNotify;

TEST_F(Database, OpeningRules) {
  struct Case {
    std::vector<AcDb::OpenMode> held;  // opens that succeeded before
    AcDb::OpenMode mode;
    Acad::ErrorStatus expected;
  } cases[] = {
      {{}, kR, Acad::eOk},
      {{}, kW, Acad::eOk},
      {{kR}, kR, Acad::eOk},
      {{kR, kR}, kR, Acad::eOk},
      {{kR}, kW, Acad::eWasOpenedForRead},
      {{kR, kR}, kW, Acad::eWasOpenedForRead},
      {{kW}, kR, Acad::eWasOpenedForWrite},
      {{kW}, kW, Acad::eWasOpenedForWrite},
      {{kW}, kN, Acad::eOk},
      {{kR}, kN, Acad::eOk},
      {{kN}, kW, Acad::eOk},
  };
  AcDbObjectId layer = AddLayer(L"L1");
  for (const Case& c : cases) {
    std::vector<AcDbObject*> held;
    for (AcDb::OpenMode m : c.held) {
      AcDbObject* o = nullptr;
      Ok(acdbOpenAcDbObject(o, layer, m));
      held.push_back(o);
    }
    AcDbObject* o = nullptr;
    EXPECT_EQ(acdbOpenAcDbObject(o, layer, c.mode), c.expected)
        << "held " << c.held.size() << " mode " << c.mode;
    EXPECT_EQ(o != nullptr, c.expected == Acad::eOk);
    if (o) held.push_back(o);
    for (AcDbObject* h : held) Ok(h->close());
    // Every open was released: a write-open succeeds again.
    Ok(acdbOpenAcDbObject(o, layer, kW));
    Ok(o->close());
  }
}

TEST_F(Database, CloseUpgradeAndDowngrade) {
  AcDbObject* o = nullptr;
  AcDbObjectId layer = AddLayer(L"L1");
  Ok(acdbOpenAcDbObject(o, layer, kR));
  Ok(o->upgradeOpen());
  EXPECT_TRUE(o->isWriteEnabled());
  Ok(o->downgradeOpen());
  EXPECT_FALSE(o->isWriteEnabled());
  Ok(o->close());
  EXPECT_EQ(o->close(), Acad::eNotOpenForRead);
  AcDbLayerTableRecord loose;
  EXPECT_EQ(loose.close(), Acad::eNotInDatabase);
}

TEST_F(Database, SettersNeedAWriteOpen) {
  AcDbObjectId layer = AddLayer(L"L1");
  db->clearModified();
  AcDbLayerTableRecord* rec = nullptr;
  Ok(acdbOpenObject(rec, layer, kR));
  EXPECT_EQ(rec->setName(L"L2"), Acad::eNotOpenForWrite);
  EXPECT_EQ(rec->name(), L"L1");
  EXPECT_FALSE(rec->isModified());
  Ok(rec->close());
}

TEST_F(Database, ErasedObjectsAreNotOpened) {
  AcDbObjectId layer = AddLayer(L"L1");
  AcDbObject* o = nullptr;
  Ok(acdbOpenAcDbObject(o, layer, kR));
  EXPECT_EQ(o->erase(), Acad::eNotOpenForWrite);
  Ok(o->close());
  Ok(acdbOpenAcDbObject(o, layer, kW));
  Ok(o->erase());
  EXPECT_EQ(o->erase(), Acad::eWasErased);
  Ok(o->close());
  EXPECT_TRUE(layer.isErased());
  EXPECT_EQ(acdbOpenAcDbObject(o, layer, kR), Acad::eWasErased);
  EXPECT_EQ(o, nullptr);
  Ok(acdbOpenAcDbObject(o, layer, kW, true));
  Ok(o->erase(false));
  Ok(o->close());
  EXPECT_FALSE(layer.isErased());
}

TEST_F(Database, ErasingAReferenceErasesItsAttributes) {
  AcDbObjectId block = AddBlock(L"B");
  AddAttdef(block, L"T", {});
  AddAttdef(block, L"U", {});
  AcDbObjectId ref = Insert(db->modelSpaceId(), block, {1, 2, 0});
  AcDbBlockReference* r = nullptr;
  Ok(acdbOpenObject(r, ref, kW));
  AcDbObjectId t = r->attributeIds().at(0), u = r->attributeIds().at(1);
  AcDbAttribute* att = nullptr;
  Ok(r->openAttribute(att, u, kW));
  Ok(att->erase());  // erased on its own before the reference
  Ok(att->close());
  Ok(r->erase());
  EXPECT_TRUE(t.isErased());
  Ok(r->erase(false));
  Ok(r->close());
  EXPECT_FALSE(t.isErased());
  EXPECT_TRUE(u.isErased()) << "un-erasing the reference brings back only what its erase took";
}

TEST_F(Database, SomeRecordsCannotBeErased) {
  AcDbObject* o = nullptr;
  for (AcDbObjectId id : {db->modelSpaceId(), db->clayer()}) {
    Ok(acdbOpenAcDbObject(o, id, kW));
    EXPECT_EQ(o->erase(), Acad::eCannotBeErasedByCaller);
    Ok(o->close());
  }
}

TEST_F(Database, OpenEntityRefusesOtherObjectsAndLockedLayers) {
  AcDbEntity* e = nullptr;
  EXPECT_EQ(acdbOpenAcDbEntity(e, db->layerTableId(), kR), Acad::eNotAnEntity);
  AcDbObject* table = nullptr;
  Ok(acdbOpenAcDbObject(table, db->layerTableId(), kW));  // nothing stayed open
  Ok(table->close());
  EXPECT_EQ(acdbOpenAcDbEntity(e, AcDbObjectId(), kR), Acad::eNullObjectId);

  AcDbObjectId locked = AddLayer(L"Locked");
  auto* ref = new AcDbBlockReference;
  Ok(ref->setLayer(locked));
  AcDbObjectId id = Append(db->modelSpaceId(), ref);
  AcDbLayerTableRecord* rec = nullptr;
  Ok(acdbOpenObject(rec, locked, kW));
  Ok(rec->setIsLocked(true));
  Ok(rec->close());
  EXPECT_EQ(acdbOpenAcDbEntity(e, id, kW), Acad::eOnLockedLayer);
  Ok(acdbOpenAcDbEntity(e, id, kR));
  Ok(e->close());
}

TEST_F(Database, RunTimeClasses) {
  AcDbObjectId block = AddBlock(L"B");
  auto* mi = new AcDbMInsertBlock(AcGePoint3d(), block);
  AcDbObjectId id = Append(db->modelSpaceId(), mi);
  AcDbObject* o = nullptr;
  Ok(acdbOpenAcDbObject(o, id, kR));
  EXPECT_TRUE(o->isKindOf(AcDbBlockReference::desc()));
  EXPECT_TRUE(o->isKindOf(AcDbEntity::desc()));
  EXPECT_FALSE(o->isKindOf(AcDbText::desc()));
  EXPECT_EQ(o->isA(), AcDbMInsertBlock::desc());
  EXPECT_NE(AcDbBlockReference::cast(o), nullptr);
  EXPECT_EQ(AcDbAttribute::cast(o), nullptr);
  EXPECT_STREQ(o->isA()->name(), L"AcDbMInsertBlock");
  Ok(o->close());
  AcDbAttribute* att = nullptr;
  EXPECT_EQ(acdbOpenObject(att, id, kR), Acad::eNotThatKindOfClass);
  Ok(acdbOpenAcDbObject(o, id, kW));  // the failed typed open left nothing open
  Ok(o->close());
  EXPECT_TRUE(AcDbAttributeDefinition::desc()->isDerivedFrom(AcDbText::desc()));
}

TEST_F(Database, HandlesAndIds) {
  AcDbObjectId layer = AddLayer(L"L1");
  AcDbHandle h = layer.handle();
  AcDbObjectId found;
  Ok(db->getAcDbObjectId(found, false, h));
  EXPECT_EQ(found, layer);
  EXPECT_EQ(db->getAcDbObjectId(found, false, AcDbHandle(0xFFFFFF)), Acad::eKeyNotFound);
  EXPECT_TRUE(found.isNull());
  EXPECT_EQ(db->getAcDbObjectId(found, false, AcDbHandle()), Acad::eNullHandle);
  // An id made ahead for a handle is not an object until one is added.
  AcDbObjectId ahead;
  Ok(db->getAcDbObjectId(ahead, true, AcDbHandle(0x5000)));
  EXPECT_FALSE(ahead.isValid());
  AcDbObject* o = nullptr;
  EXPECT_EQ(acdbOpenAcDbObject(o, ahead, kR), Acad::eKeyNotFound);
  EXPECT_EQ(db->getAcDbObjectId(found, false, AcDbHandle(0x5000)), Acad::eKeyNotFound);
  AcDbObjectId added;
  auto* obj = new AcDbOpaqueObject(L"DICTIONARY");
  Ok(db->addAcDbObject(added, obj, AcDbHandle(0x5000)));
  EXPECT_EQ(added, ahead);
  EXPECT_TRUE(ahead.isValid());
  Ok(obj->close());
  EXPECT_EQ(db->handseed(), AcDbHandle(0x5001));
}

TEST_F(Database, ObjectsTakeHandlesFromTheSeedAndRefuseTakenHandles) {
  Ok(db->setHandseed(AcDbHandle(0x200)));
  AcDbObjectId a, b;
  auto* first = new AcDbOpaqueObject(L"X");
  Ok(db->addAcDbObject(a, first));
  EXPECT_EQ(a.handle(), AcDbHandle(0x200));
  auto* dup = new AcDbOpaqueObject(L"X");
  EXPECT_EQ(db->addAcDbObject(b, dup, AcDbHandle(0x200)), Acad::eHandleInUse);
  delete dup;
  EXPECT_EQ(db->addAcDbObject(b, first), Acad::eAlreadyInDb);
  Ok(first->close());
  EXPECT_EQ(db->setHandseed(AcDbHandle(0x100)), Acad::eInvalidInput);
  EXPECT_EQ(db->handseed(), AcDbHandle(0x201));
  AcDbHeaderValue v;
  Ok(db->getHeaderVariable(L"$HANDSEED", v));
  EXPECT_EQ(std::get<AcDbHandle>(v), AcDbHandle(0x201));
}

TEST_F(Database, FileReaderBuildsADrawingWithItsOwnHandles) {
  AcDbDatabase file(false);
  AcDbObjectId id;
  auto* blocks = new AcDbBlockTable;
  Ok(file.addAcDbObject(id, blocks, AcDbHandle(0x1)));
  EXPECT_EQ(file.blockTableId(), id);
  auto* layers = new AcDbLayerTable;
  Ok(file.addAcDbObject(id, layers, AcDbHandle(0x2)));
  auto* zero = new AcDbLayerTableRecord;
  Ok(zero->setName(L"0"));
  Ok(file.addAcDbObject(id, zero, AcDbHandle(0x10)));
  Ok(layers->add(zero));  // linked, handle kept
  EXPECT_EQ(zero->handle(), AcDbHandle(0x10));
  EXPECT_EQ(zero->ownerId(), layers->objectId());
  auto* model = new AcDbBlockTableRecord;
  Ok(model->setName(ACDB_MODEL_SPACE));
  Ok(file.addAcDbObject(id, model, AcDbHandle(0x1F)));
  Ok(blocks->add(model));
  auto* line = new AcDbOpaqueEntity(L"LINE");
  Ok(file.addAcDbObject(id, line, AcDbHandle(0x30)));
  Ok(line->setLayer(zero->objectId()));
  Ok(model->appendAcDbEntity(line));
  EXPECT_EQ(line->handle(), AcDbHandle(0x30));
  EXPECT_EQ(line->blockId(), model->objectId());
  for (AcDbObject* o : std::initializer_list<AcDbObject*>{blocks, layers, zero, model, line}) Ok(o->close());
  ASSERT_EQ(file.objectIds().size(), 5u);
  EXPECT_EQ(file.objectIds()[4].handle(), AcDbHandle(0x30));
  EXPECT_EQ(file.handseed(), AcDbHandle(0x31));

  // After loading the reader clears the flags; a change then shows.
  file.clearModified();
  EXPECT_FALSE(file.isDirty());
  AcDbEntity* e = nullptr;
  Ok(acdbOpenAcDbEntity(e, line->objectId(), kR));
  EXPECT_FALSE(e->isModified());
  Ok(e->close());
  Ok(acdbOpenAcDbEntity(e, line->objectId(), kW));
  Ok(e->close());
  EXPECT_FALSE(e->isModified()) << "opening for write alone changes nothing";
  std::uint32_t before = e->modificationCount();
  Ok(acdbOpenAcDbEntity(e, line->objectId(), kW));
  Ok(e->setLayer(L"0"));
  Ok(e->close());
  EXPECT_TRUE(e->isModified());
  EXPECT_EQ(e->modificationCount(), before + 1);
  EXPECT_FALSE(e->isNewObject());
  EXPECT_TRUE(file.isDirty());
}

TEST_F(Database, HeaderVariables) {
  EXPECT_EQ(db->lunits(), 2);
  EXPECT_EQ(db->luprec(), 4);
  EXPECT_EQ(db->aunits(), 0);
  Ok(db->setLunits(4));
  EXPECT_EQ(db->setLunits(6), Acad::eInvalidInput);
  EXPECT_EQ(db->setAuprec(-1), Acad::eInvalidInput);
  EXPECT_EQ(db->lunits(), 4);
  AcDbHeaderValue v;
  Ok(db->getHeaderVariable(L"$lunits", v));
  EXPECT_EQ(std::get<std::int64_t>(v), 4);
  EXPECT_EQ(db->setHeaderVariable(L"$LUNITS", std::wstring(L"4")), Acad::eInvalidInput);
  Ok(db->setHeaderVariable(L"$ACADVER", std::wstring(L"AC1015")));
  Ok(db->setHeaderVariable(L"$EXTMIN", AcGePoint3d(1, 2, 3)));
  Ok(db->getHeaderVariable(L"ACADVER", v));
  EXPECT_EQ(std::get<std::wstring>(v), L"AC1015");
  EXPECT_EQ(db->getHeaderVariable(L"$NOSUCH", v), Acad::eKeyNotFound);
  EXPECT_TRUE(db->isHeaderVariableModified(L"$EXTMIN"));
  db->clearModified();
  EXPECT_FALSE(db->isHeaderVariableModified(L"$EXTMIN"));
  Ok(db->setAngbase(0.5));
  EXPECT_DOUBLE_EQ(db->angbase(), 0.5);
  EXPECT_TRUE(db->isDirty());

  AcDbLayerTable* layers = nullptr;
  Ok(db->getLayerTable(layers, kR));
  AcDbObjectId zero;
  Ok(layers->getAt(L"0", zero));
  Ok(layers->close());
  EXPECT_EQ(db->clayer(), zero);
  AcDbObjectId walls = AddLayer(L"Walls");
  Ok(db->setClayer(walls));
  EXPECT_EQ(db->clayer(), walls);
  Ok(db->getHeaderVariable(L"CLAYER", v));
  EXPECT_EQ(std::get<std::wstring>(v), L"Walls");
  EXPECT_EQ(db->setClayer(db->modelSpaceId()), Acad::eWrongObjectType);
}

TEST_F(Database, WorkingDatabaseGoesWithItsDatabase) {
  {
    AcDbDatabase other;
    acdbHostApplicationServices()->setWorkingDatabase(&other);
    EXPECT_EQ(acdbHostApplicationServices()->workingDatabase(), &other);
  }
  EXPECT_EQ(acdbHostApplicationServices()->workingDatabase(), nullptr);
}

}  // namespace

namespace {

TEST_F(Database, FileLayerSlotsAreKeptForResidentObjects) {
  auto* loose = new AcDbOpaqueObject(L"XRECORD");
  EXPECT_TRUE(loose->fileIndex().isNone());
  loose->setFileIndex({7, 9});
  EXPECT_EQ(loose->fileIndex().first, 7u);
  EXPECT_EQ(loose->fileIndex().second, 9u);
  // Not resident: the database that would keep a record is missing.
  loose->setFileRecord(std::make_unique<AcDbFileRecord>());
  EXPECT_EQ(loose->fileRecord(), nullptr);
  AcDbObjectId id;
  Ok(db->addAcDbObject(id, loose));
  auto record = std::make_unique<AcDbFileRecord>();
  AcDbFileRecord* kept = record.get();
  loose->setFileRecord(std::move(record));
  EXPECT_EQ(loose->fileRecord(), kept);
  EXPECT_EQ(loose->fileIndex().first, 7u) << "the index stays beside the record";
  loose->setFileRecord(nullptr);
  EXPECT_EQ(loose->fileRecord(), nullptr);
  Ok(loose->close());
}

}  // namespace
