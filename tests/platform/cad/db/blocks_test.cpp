// Blocks, references, attributes, symbol tables and layouts as the module
// reads them.
#include "testsupport/drawing.h"

namespace {
using cadtest::Drawing;
using cadtest::Ok;

class Blocks : public Drawing {};

std::vector<AcDbObjectId> Ids(const AcDbObjectIdArray& a) { return a.asVector(); }

TEST_F(Blocks, ReferenceIdsPerBlockIncludeNestedOnes) {
  AcDbObjectId door = AddBlock(L"Door");
  AcDbObjectId wall = AddBlock(L"Wall");
  AcDbObjectId house = AddBlock(L"House");
  AcDbObjectId ms = db->modelSpaceId(), ps = db->paperSpaceId();
  AcDbObjectId d1 = Insert(ms, door, {1, 0, 0});
  AcDbObjectId dInWall = Insert(wall, door, {2, 0, 0});
  AcDbObjectId wInHouse = Insert(house, wall, {3, 0, 0});
  AcDbObjectId d2 = Insert(ps, door, {4, 0, 0});
  AcDbObjectId h1 = Insert(ms, house, {5, 0, 0});
  AcDbObjectId w1 = Insert(ms, wall, {6, 0, 0});

  AcDbBlockTableRecord* rec = nullptr;
  Ok(acdbOpenObject(rec, door, AcDb::kForRead));
  AcDbObjectIdArray direct, all;
  Ok(rec->getBlockReferenceIds(direct, true, false));
  Ok(rec->getBlockReferenceIds(all, false, false));
  Ok(rec->close());
  EXPECT_EQ(Ids(direct), (std::vector<AcDbObjectId>{d1, dInWall, d2}));
  // Indirect: the walls hold a door and the house holds a wall.
  EXPECT_EQ(Ids(all), (std::vector<AcDbObjectId>{d1, dInWall, d2, wInHouse, w1, h1}));

  // Erased references: listed without forcing validity, left out with it.
  AcDbEntity* e = nullptr;
  Ok(acdbOpenAcDbEntity(e, d1, AcDb::kForWrite));
  Ok(e->erase());
  Ok(e->close());
  Ok(acdbOpenObject(rec, door, AcDb::kForRead));
  AcDbObjectIdArray loose, valid;
  Ok(rec->getBlockReferenceIds(loose, true, false));
  Ok(rec->getBlockReferenceIds(valid, true, true));
  Ok(rec->close());
  EXPECT_EQ(Ids(loose), (std::vector<AcDbObjectId>{d1, dInWall, d2}));
  EXPECT_EQ(Ids(valid), (std::vector<AcDbObjectId>{dInWall, d2}));

  // Changing a reference's block moves it between the lists.
  AcDbBlockReference* r = nullptr;
  Ok(acdbOpenObject(r, d2, AcDb::kForWrite));
  Ok(r->setBlockTableRecord(wall));
  EXPECT_EQ(r->setBlockTableRecord(db->layerTableId()), Acad::eWrongObjectType);
  Ok(r->close());
  Ok(acdbOpenObject(rec, wall, AcDb::kForRead));
  AcDbObjectIdArray walls;
  Ok(rec->getBlockReferenceIds(walls));
  Ok(rec->close());
  EXPECT_EQ(Ids(walls), (std::vector<AcDbObjectId>{wInHouse, w1, d2}));
}

TEST_F(Blocks, SymbolTableLookupsIgnoreCase) {
  AddBlock(L"Door");
  AddLayer(L"Walls");
  AddLayer(L"\u00C4u\u00DFen");  // Äußen
  AcDbBlockTable* blocks = nullptr;
  Ok(db->getBlockTable(blocks, AcDb::kForWrite));
  AcDbObjectId id;
  for (const wchar_t* name : {L"Door", L"door", L"DOOR", L"dOoR"}) {
    Ok(blocks->getAt(name, id));
    EXPECT_TRUE(blocks->has(name));
  }
  EXPECT_EQ(blocks->getAt(L"Doors", id), Acad::eKeyNotFound);
  EXPECT_TRUE(blocks->has(L"*model_space"));
  auto* dup = new AcDbBlockTableRecord;
  Ok(dup->setName(L"DOOR"));
  EXPECT_EQ(blocks->add(dup), Acad::eDuplicateRecordName);
  delete dup;
  AcDbBlockTableRecord* rec = nullptr;
  Ok(blocks->getAt(L"DOOR", rec, AcDb::kForRead));
  const ACHAR* stored = nullptr;
  Ok(rec->getName(stored));
  EXPECT_STREQ(stored, L"Door");
  Ok(rec->close());
  Ok(blocks->close());

  AcDbLayerTable* layers = nullptr;
  Ok(db->getLayerTable(layers, AcDb::kForRead));
  EXPECT_TRUE(layers->has(L"WALLS"));
  EXPECT_TRUE(layers->has(L"\u00E4U\u00DFEN"));
  EXPECT_FALSE(layers->has(L"Walls2"));
  Ok(layers->close());
}

TEST_F(Blocks, IteratorsSkipErasedRecordsAndEntities) {
  AddLayer(L"A");
  AcDbObjectId b = AddLayer(L"B");
  AddLayer(L"C");
  AcDbObject* o = nullptr;
  Ok(acdbOpenAcDbObject(o, b, AcDb::kForWrite));
  Ok(o->erase());
  Ok(o->close());
  AcDbLayerTable* layers = nullptr;
  Ok(db->getLayerTable(layers, AcDb::kForRead));
  EXPECT_FALSE(layers->has(L"B"));
  AcDbLayerTableIterator* it = nullptr;
  Ok(layers->newIterator(it));
  std::vector<std::wstring> names;
  for (; !it->done(); it->step()) {
    AcDbLayerTableRecord* rec = nullptr;
    Ok(it->getRecord(rec, AcDb::kForRead));
    names.push_back(rec->name());
    Ok(rec->close());
  }
  delete it;
  Ok(layers->close());
  EXPECT_EQ(names, (std::vector<std::wstring>{L"0", L"A", L"C"}));

  // An erased name may be taken again; the erased record then stays erased.
  AcDbObjectId b2 = AddLayer(L"b");
  EXPECT_NE(b2, b);
  Ok(acdbOpenAcDbObject(o, b, AcDb::kForWrite, true));
  EXPECT_EQ(o->erase(false), Acad::eDuplicateRecordName);
  Ok(o->close());

  AcDbObjectId block = AddBlock(L"Blk");
  AcDbObjectId first = AddAttdef(block, L"FIRST", {});
  AcDbObjectId second = AddAttdef(block, L"SECOND", {});
  Ok(acdbOpenAcDbObject(o, first, AcDb::kForWrite));
  Ok(o->erase());
  Ok(o->close());
  AcDbBlockTableRecord* rec = nullptr;
  Ok(acdbOpenObject(rec, block, AcDb::kForRead));
  AcDbBlockTableRecordIterator* bit = nullptr;
  Ok(rec->newIterator(bit));
  std::vector<AcDbObjectId> seen;
  for (; !bit->done(); bit->step()) {
    AcDbObjectId id;
    Ok(bit->getEntityId(id));
    seen.push_back(id);
  }
  delete bit;
  EXPECT_EQ(seen, std::vector<AcDbObjectId>{second});
  EXPECT_TRUE(rec->hasAttributeDefinitions());
  Ok(rec->close());
}

TEST_F(Blocks, BlockFlags) {
  AcDbObjectId plain = AddBlock(L"Plain");
  AcDbBlockTable* blocks = nullptr;
  Ok(db->getBlockTable(blocks, AcDb::kForWrite));
  auto* anon = new AcDbBlockTableRecord;
  Ok(anon->setName(L"*U"));
  AcDbObjectId anonId;
  Ok(blocks->add(anonId, anon));
  EXPECT_TRUE(anon->isAnonymous());
  EXPECT_EQ(anon->name(), L"*U1");
  Ok(anon->close());
  Ok(blocks->close());
  AcDbBlockTableRecord* rec = nullptr;
  Ok(acdbOpenObject(rec, plain, AcDb::kForRead));
  EXPECT_FALSE(rec->isAnonymous());
  EXPECT_FALSE(rec->hasAttributeDefinitions());
  EXPECT_FALSE(rec->isLayout());
  EXPECT_FALSE(rec->isFromExternalReference());
  Ok(rec->close());
  Ok(acdbOpenObject(rec, db->paperSpaceId(), AcDb::kForRead));
  EXPECT_TRUE(rec->isLayout());
  Ok(rec->close());
}

TEST_F(Blocks, SetScaleFactorsRefusesZero) {
  AcDbObjectId block = AddBlock(L"B");
  AcDbObjectId ref = Insert(db->modelSpaceId(), block, {});
  AcDbBlockReference* r = nullptr;
  Ok(acdbOpenObject(r, ref, AcDb::kForWrite));
  Ok(r->setScaleFactors(AcGeScale3d(2, 3, 4)));
  for (AcGeScale3d bad : {AcGeScale3d(0, 1, 1), AcGeScale3d(1, 0, 1), AcGeScale3d(1, 1, 0),
                          AcGeScale3d(1, 1, std::nan(""))})
    EXPECT_EQ(r->setScaleFactors(bad), Acad::eInvalidInput);
  Ok(r->setScaleFactors(AcGeScale3d(-1, 1, 1)));  // mirrored is fine
  EXPECT_TRUE(r->scaleFactors().isEqualTo(AcGeScale3d(-1, 1, 1)));
  Ok(r->close());
}

TEST_F(Blocks, SetLayerRefusesUnknownLayers) {
  AcDbObjectId walls = AddLayer(L"WALLS");
  AcDbObjectId block = AddBlock(L"B");
  AddAttdef(block, L"T", {});
  AcDbObjectId ref = Insert(db->modelSpaceId(), block, {});
  AcDbEntity* e = nullptr;
  Ok(acdbOpenAcDbEntity(e, ref, AcDb::kForWrite));
  EXPECT_EQ(e->setLayer(L"NoSuchLayer", true, false), Acad::eKeyNotFound);
  ACHAR* name = e->layer();
  EXPECT_STREQ(name, L"0");
  acutDelBuffer(name);
  EXPECT_EQ(name, nullptr);
  Ok(e->setLayer(L"walls", true, false));
  EXPECT_EQ(e->layerId(), walls);
  Ok(e->close());
  // The attributes went along (sub-entities).
  AcDbBlockReference* r = nullptr;
  Ok(acdbOpenObject(r, ref, AcDb::kForRead));
  AcDbAttribute* att = nullptr;
  Ok(r->openAttribute(att, r->attributeIds().at(0), AcDb::kForRead));
  EXPECT_EQ(att->layerId(), walls);
  Ok(att->close());
  Ok(r->close());

  AcDbLayerTableRecord* rec = nullptr;
  Ok(acdbOpenObject(rec, walls, AcDb::kForWrite));
  Ok(rec->setIsHidden(true));
  Ok(rec->close());
  Ok(acdbOpenAcDbEntity(e, ref, AcDb::kForWrite));
  EXPECT_EQ(e->setLayer(L"0"), Acad::eOk);
  EXPECT_EQ(e->setLayer(L"WALLS", true, false), Acad::eInvalidLayer);
  Ok(e->setLayer(L"WALLS", true, true));
  Ok(e->close());
}

TEST_F(Blocks, AttributesOfAReference) {
  AcDbObjectId block = AddBlock(L"B");
  AddAttdef(block, L"A", {0, 1, 0});
  AddAttdef(block, L"C", {0, 3, 0}, true);
  AddAttdef(block, L"B", {0, 2, 0});
  AcDbObjectId ref = Insert(db->modelSpaceId(), block, {10, 0, 0});
  AcDbBlockReference* r = nullptr;
  Ok(acdbOpenObject(r, ref, AcDb::kForRead));
  std::unique_ptr<AcDbObjectIterator> it(r->attributeIterator());
  std::vector<std::wstring> tags;
  for (; !it->done(); it->step()) {
    AcDbAttribute* att = nullptr;
    Ok(r->openAttribute(att, it->objectId(), AcDb::kForRead));
    tags.push_back(att->tagConst());
    EXPECT_STREQ(att->textStringConst(), L"default");
    Ok(att->close());
  }
  EXPECT_EQ(tags, (std::vector<std::wstring>{L"A", L"B"}));
  AcDbAttribute* att = nullptr;
  EXPECT_EQ(r->openAttribute(att, block, AcDb::kForRead), Acad::eInvalidInput);
  Ok(r->close());
}

TEST_F(Blocks, LayoutsAndTheCurrentLayout) {
  AcDbLayoutManager* lm = acdbHostApplicationServices()->layoutManager();
  EXPECT_STREQ(lm->findActiveLayout(true), L"Model");
  EXPECT_EQ(lm->findActiveLayout(false), nullptr);
  EXPECT_EQ(lm->layoutNames(), (std::vector<std::wstring>{L"Model", L"Layout1"}));
  Ok(lm->setCurrentLayout(L"layout1"));
  EXPECT_STREQ(lm->findActiveLayout(true), L"Layout1");
  EXPECT_EQ(lm->getActiveLayoutBTRId(), db->paperSpaceId());
  EXPECT_EQ(lm->setCurrentLayout(L"Nope"), Acad::eKeyNotFound);
  Ok(lm->setCurrentLayout(L"MODEL"));
  EXPECT_STREQ(lm->findActiveLayout(true), L"Model");
  acdbHostApplicationServices()->setWorkingDatabase(nullptr);
  EXPECT_EQ(lm->findActiveLayout(true), nullptr);
}

}  // namespace

namespace {

TEST(Text, SettersRefuseValuesTheHostRefuses) {
  AcDbAttributeDefinition def;  // not resident: setters need no open
  constexpr double kDeg = M_PI / 180.0;
  EXPECT_EQ(def.setHeight(0.0), Acad::eInvalidInput);
  EXPECT_EQ(def.setHeight(-1.0), Acad::eInvalidInput);
  EXPECT_EQ(def.setWidthFactor(0.0), Acad::eInvalidInput);
  EXPECT_EQ(def.setOblique(90 * kDeg), Acad::eInvalidInput);
  EXPECT_EQ(def.setNormal(AcGeVector3d()), Acad::eInvalidInput);
  EXPECT_EQ(def.setTextString(nullptr), Acad::eInvalidInput);
  EXPECT_EQ(def.setTag(L""), Acad::eInvalidInput);
  EXPECT_EQ(def.setPosition({0, std::nan(""), 0}), Acad::eInvalidInput);
  EXPECT_EQ(def.setHorizontalMode(static_cast<AcDb::TextHorzMode>(6)), Acad::eInvalidInput);
  EXPECT_DOUBLE_EQ(def.height(), 1.0) << "a refused value changes nothing";
  Ok(def.setOblique(345 * kDeg));
  EXPECT_NEAR(def.oblique(), -15 * kDeg, 1e-12);
  Ok(def.setNormal({0, 0, 2}));
  EXPECT_TRUE(def.normal().isEqualTo({0, 0, 1}));
}

}  // namespace
