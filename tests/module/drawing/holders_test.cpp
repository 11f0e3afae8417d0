// The scoped holders close what they hold on every way out.
#include <gtest/gtest.h>

#include <stdexcept>

#include "drawing/db_holders.h"
#include "drawing_fixture.h"

namespace {

using drawtest::DrawingTest;

class Holders : public DrawingTest {};

TEST_F(Holders, CloseOnScopeExitAndOnException) {
  AcDbObjectId block = AddBlock(L"A");
  {
    AcDbObjPtr<AcDbBlockTableRecord> held;
    ASSERT_EQ(held.open(block, AcDb::kForRead), Acad::eOk);
    AcDbBlockTableRecord* again = nullptr;
    EXPECT_EQ(acdbOpenObject(again, block, AcDb::kForWrite), Acad::eWasOpenedForRead);
  }
  EXPECT_THROW(
      {
        AcDbTablePtr<AcDbBlockTable> table;
        ASSERT_EQ(table.open(db.get(), AcDb::kForRead), Acad::eOk);
        AcDbObjPtr<AcDbBlockTableRecord> record;
        ASSERT_EQ(table->getAt(L"A", record.receive(), AcDb::kForRead), Acad::eOk);
        AcDbIteratorPtr<AcDbBlockTableIterator> it;
        ASSERT_EQ(table->newIterator(it.receive()), Acad::eOk);
        throw std::runtime_error("midway");
      },
      std::runtime_error);
  // Nothing stays open: both can be opened for write again.
  AcDbBlockTableRecord* record = nullptr;
  ASSERT_EQ(acdbOpenObject(record, block, AcDb::kForWrite), Acad::eOk);
  EXPECT_EQ(record->close(), Acad::eOk);
  AcDbBlockTable* table = nullptr;
  ASSERT_EQ(db->getBlockTable(table, AcDb::kForWrite), Acad::eOk);
  EXPECT_EQ(table->close(), Acad::eOk);
}

TEST_F(Holders, AFailedOpenHoldsNothingAndAMoveHandsOver) {
  AcDbObjectId block = AddBlock(L"A");
  AcDbObjPtr<AcDbLayerTableRecord> wrong;
  EXPECT_EQ(wrong.open(block, AcDb::kForRead), Acad::eNotThatKindOfClass);
  EXPECT_FALSE(wrong);

  AcDbObjPtr<AcDbBlockTableRecord> first;
  ASSERT_EQ(first.open(block, AcDb::kForWrite), Acad::eOk);
  AcDbObjPtr<AcDbBlockTableRecord> second = std::move(first);
  EXPECT_FALSE(first);
  second.release();
  EXPECT_EQ(first.open(block, AcDb::kForWrite), Acad::eOk);  // released once, not twice

  AcDbTablePtr<AcDbLayerTable> none;
  EXPECT_EQ(none.open(nullptr, AcDb::kForRead), Acad::eNoDatabase);
  // An object in no database belongs to its holder, which deletes it (the
  // leak check of the sanitizer build sees it otherwise).
  AcDbObjPtr<AcDbText> loose(new AcDbText);
  EXPECT_EQ(loose->setTextString(L"x"), Acad::eOk);
}

}  // namespace
