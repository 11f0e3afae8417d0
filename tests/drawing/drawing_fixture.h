/*
 * Gives each test a fresh, empty database and helpers that fill it with layers, blocks, attribute
 * definitions and references. Tests build from the bottom up: a block first, then its contents,
 * then references to it, passing along the ids the helpers return. Each helper closes what it
 * opened, so the next one can open the same objects for writing.
 */
#pragma once
// A drawing built through the database's own calls, the working database
// for the length of a test.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cad/dbmain.h"

namespace drawtest {

class DrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db = std::make_unique<AcDbDatabase>();
    acdbHostApplicationServices()->setWorkingDatabase(db.get());
  }
  // Runs before the fixture destroys db, so the host services are not left pointing at a deleted
  // database.
  void TearDown() override { acdbHostApplicationServices()->setWorkingDatabase(nullptr); }

  AcDbObjectId AddLayer(const ACHAR* name) {
    AcDbLayerTable* table = nullptr;
    // EXPECT rather than ASSERT, here and in the other helpers: ASSERT returns without a value and
    // does not compile in a function that returns an id.
    EXPECT_EQ(db->getLayerTable(table, AcDb::kForWrite), Acad::eOk);
    auto* rec = new AcDbLayerTableRecord;
    EXPECT_EQ(rec->setName(name), Acad::eOk);
    AcDbObjectId id;
    EXPECT_EQ(table->add(id, rec), Acad::eOk);
    EXPECT_EQ(rec->close(), Acad::eOk);
    EXPECT_EQ(table->close(), Acad::eOk);
    return id;
  }

  // A block; anonymous ones are named "*U" and get the next *U<n>.
  AcDbObjectId AddBlock(const ACHAR* name) {
    AcDbBlockTable* table = nullptr;
    EXPECT_EQ(db->getBlockTable(table, AcDb::kForWrite), Acad::eOk);
    auto* rec = new AcDbBlockTableRecord;
    EXPECT_EQ(rec->setName(name), Acad::eOk);
    AcDbObjectId id;
    EXPECT_EQ(table->add(id, rec), Acad::eOk);
    EXPECT_EQ(rec->close(), Acad::eOk);
    EXPECT_EQ(table->close(), Acad::eOk);
    return id;
  }

  // Hands the entity over to the database and closes it; afterwards callers must reach it through
  // the returned id, not their pointer.
  AcDbObjectId Append(AcDbObjectId block, AcDbEntity* entity) {
    AcDbBlockTableRecord* rec = nullptr;
    EXPECT_EQ(acdbOpenObject(rec, block, AcDb::kForWrite), Acad::eOk);
    AcDbObjectId id;
    EXPECT_EQ(rec->appendAcDbEntity(id, entity), Acad::eOk);
    EXPECT_EQ(entity->close(), Acad::eOk);
    EXPECT_EQ(rec->close(), Acad::eOk);
    return id;
  }

  AcDbObjectId AddAttdef(AcDbObjectId block, const ACHAR* tag, const ACHAR* text, bool constant = false) {
    auto* def = new AcDbAttributeDefinition;
    EXPECT_EQ(def->setTag(tag), Acad::eOk);
    // The prompt is derived from the tag: NAME asks "NAME?".
    EXPECT_EQ(def->setPrompt((std::wstring(tag) + L"?").c_str()), Acad::eOk);
    EXPECT_EQ(def->setTextString(text), Acad::eOk);
    EXPECT_EQ(def->setConstant(constant), Acad::eOk);
    return Append(block, def);
  }

  struct Att {
    const ACHAR* tag;
    const ACHAR* text;
  };
  // A reference carrying exactly the attributes given, in that order.
  AcDbObjectId Insert(AcDbObjectId block, std::vector<Att> attributes = {}, const ACHAR* layer = nullptr,
                      AcDbObjectId owner = AcDbObjectId()) {
    auto* ref = new AcDbBlockReference(AcGePoint3d(0, 0, 0), block);
    if (layer) {
      EXPECT_EQ(ref->setLayer(layer), Acad::eOk);
    }
    // A null owner means model space; the id of another block nests the reference there. Append
    // closes ref, hence the reopening by id before attributes are added.
    AcDbObjectId id = Append(owner.isNull() ? db->modelSpaceId() : owner, ref);
    AcDbBlockReference* r = nullptr;
    EXPECT_EQ(acdbOpenObject(r, id, AcDb::kForWrite), Acad::eOk);
    // The block's attribute definitions are not consulted, so a reference may lack some of them or
    // carry tags the block does not define.
    for (const Att& a : attributes) {
      auto* att = new AcDbAttribute;
      EXPECT_EQ(att->setTag(a.tag), Acad::eOk);
      EXPECT_EQ(att->setTextString(a.text), Acad::eOk);
      EXPECT_EQ(r->appendAttribute(att), Acad::eOk);
      EXPECT_EQ(att->close(), Acad::eOk);
    }
    EXPECT_EQ(r->close(), Acad::eOk);
    return id;
  }

  std::unique_ptr<AcDbDatabase> db;
};

}  // namespace drawtest
