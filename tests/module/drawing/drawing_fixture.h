#pragma once
// The drawing-access tests' drawings: the shared database fixture with
// attribute texts and references of the tests' own making.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cad/dbmain.h"
#include "testsupport/drawing.h"

namespace drawtest {

// The database fixture, with definitions that carry a default text and
// references that carry exactly the attributes a test gives.
class DrawingTest : public cadtest::Drawing {
 protected:
  AcDbObjectId AddAttdef(AcDbObjectId block, const ACHAR* tag, const ACHAR* text, bool constant = false) {
    auto* def = new AcDbAttributeDefinition;
    EXPECT_EQ(def->setTag(tag), Acad::eOk);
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
    AcDbObjectId id = Append(owner.isNull() ? db->modelSpaceId() : owner, ref);
    AcDbBlockReference* r = nullptr;
    EXPECT_EQ(acdbOpenObject(r, id, AcDb::kForWrite), Acad::eOk);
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
};

}  // namespace drawtest
