#pragma once
// A drawing built through the database's own calls, the working database for
// the length of a test: layers, blocks with attribute definitions, references
// in model space and in other blocks. Tests that link the database use it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cad/dbmain.h"

namespace cadtest {

inline void Ok(Acad::ErrorStatus es) { ASSERT_EQ(es, Acad::eOk) << acadErrorStatusText(es); }

// A block definition named `name` based at `origin` in the database's table.
inline AcDbObjectId AddBlock(AcDbDatabase& db, const ACHAR* name, AcGePoint3d origin = {}) {
  AcDbBlockTable* table = nullptr;
  EXPECT_EQ(db.getBlockTable(table, AcDb::kForWrite), Acad::eOk);
  auto* rec = new AcDbBlockTableRecord;
  EXPECT_EQ(rec->setName(name), Acad::eOk);
  EXPECT_EQ(rec->setOrigin(origin), Acad::eOk);
  AcDbObjectId id;
  EXPECT_EQ(table->add(id, rec), Acad::eOk);
  EXPECT_EQ(rec->close(), Acad::eOk);
  EXPECT_EQ(table->close(), Acad::eOk);
  return id;
}

// Appends the new entity to the block (model space too) and closes it.
inline AcDbObjectId Append(AcDbObjectId block, AcDbEntity* entity) {
  AcDbBlockTableRecord* rec = nullptr;
  EXPECT_EQ(acdbOpenObject(rec, block, AcDb::kForWrite), Acad::eOk);
  AcDbObjectId id;
  EXPECT_EQ(rec->appendAcDbEntity(id, entity), Acad::eOk);
  EXPECT_EQ(entity->close(), Acad::eOk);
  EXPECT_EQ(rec->close(), Acad::eOk);
  return id;
}

inline AcDbObjectId AddAttdef(AcDbObjectId block, const ACHAR* tag, AcGePoint3d at, bool constant = false) {
  auto* def = new AcDbAttributeDefinition;
  EXPECT_EQ(def->setTag(tag), Acad::eOk);
  EXPECT_EQ(def->setPrompt((std::wstring(tag) + L"?").c_str()), Acad::eOk);
  EXPECT_EQ(def->setTextString(L"default"), Acad::eOk);
  EXPECT_EQ(def->setPosition(at), Acad::eOk);
  EXPECT_EQ(def->setConstant(constant), Acad::eOk);
  return cadtest::Append(block, def);
}

// A reference of block in owner with one attribute per non-constant
// definition, placed by the definitions.
inline AcDbObjectId Insert(AcDbObjectId owner, AcDbObjectId block, AcGePoint3d at) {
  auto* ref = new AcDbBlockReference(at, block);
  AcDbObjectId id = cadtest::Append(owner, ref);
  AcDbBlockReference* r = nullptr;
  EXPECT_EQ(acdbOpenObject(r, id, AcDb::kForWrite), Acad::eOk);
  AcDbBlockTableRecord* rec = nullptr;
  EXPECT_EQ(acdbOpenObject(rec, block, AcDb::kForRead), Acad::eOk);
  for (AcDbObjectId e : rec->entityIds()) {
    AcDbAttributeDefinition* def = nullptr;
    if (acdbOpenObject(def, e, AcDb::kForRead) != Acad::eOk) continue;
    if (!def->isConstant()) {
      auto* att = new AcDbAttribute;
      EXPECT_EQ(att->setAttributeFromBlock(def, r->blockTransform()), Acad::eOk);
      EXPECT_EQ(r->appendAttribute(att), Acad::eOk);
      EXPECT_EQ(att->close(), Acad::eOk);
    }
    EXPECT_EQ(def->close(), Acad::eOk);
  }
  EXPECT_EQ(rec->close(), Acad::eOk);
  EXPECT_EQ(r->close(), Acad::eOk);
  return id;
}

class Drawing : public ::testing::Test {
 protected:
  void SetUp() override {
    db = std::make_unique<AcDbDatabase>();
    acdbHostApplicationServices()->setWorkingDatabase(db.get());
  }
  void TearDown() override { acdbHostApplicationServices()->setWorkingDatabase(nullptr); }

  AcDbObjectId AddLayer(const ACHAR* name) {
    AcDbLayerTable* table = nullptr;
    EXPECT_EQ(db->getLayerTable(table, AcDb::kForWrite), Acad::eOk);
    auto* rec = new AcDbLayerTableRecord;
    EXPECT_EQ(rec->setName(name), Acad::eOk);
    AcDbObjectId id;
    EXPECT_EQ(table->add(id, rec), Acad::eOk);
    EXPECT_EQ(rec->close(), Acad::eOk);
    EXPECT_EQ(table->close(), Acad::eOk);
    return id;
  }

  AcDbObjectId AddBlock(const ACHAR* name, AcGePoint3d origin = {}) { return cadtest::AddBlock(*db, name, origin); }
  AcDbObjectId Append(AcDbObjectId block, AcDbEntity* entity) { return cadtest::Append(block, entity); }

  AcDbObjectId AddAttdef(AcDbObjectId block, const ACHAR* tag, AcGePoint3d at, bool constant = false) {
    return cadtest::AddAttdef(block, tag, at, constant);
  }
  AcDbObjectId Insert(AcDbObjectId owner, AcDbObjectId block, AcGePoint3d at) {
    return cadtest::Insert(owner, block, at);
  }

  std::unique_ptr<AcDbDatabase> db;
};

}  // namespace cadtest
