// The references of a block that pass the layer filter and the selection.
#include <gtest/gtest.h>

#include "drawing/block_references.h"
#include "drawing_fixture.h"

namespace {

using drawtest::DrawingTest;

class References : public DrawingTest {
 protected:
  void TearDown() override {
    SelectedReferenceIds.removeAll();
    LayerFilterState = {};
    DrawingTest::TearDown();
  }
  static AcDbObjectIdArray Ids(std::initializer_list<AcDbObjectId> ids) {
    AcDbObjectIdArray out;
    for (AcDbObjectId id : ids) out.append(id);
    return out;
  }
};

TEST_F(References, AllReferencesInTheHostsOrderWithoutFilters) {
  AcDbObjectId a = AddBlock(L"A");
  AcDbObjectId holder = AddBlock(L"Holder");
  AcDbObjectId a1 = Insert(a);
  AcDbObjectId nested = Insert(a, {}, nullptr, holder);  // inside another block: counts
  AcDbObjectId a2 = Insert(a);
  Insert(holder);  // a reference of the holder is no reference of A
  EXPECT_EQ(CollectBlockReferences(L"A"), Ids({a1, nested, a2}));
  EXPECT_EQ(CollectBlockReferences(L"a"), Ids({a1, nested, a2}));  // the lookup ignores case
  EXPECT_TRUE(CollectBlockReferences(L"Nosuch").isEmpty());
  acdbHostApplicationServices()->setWorkingDatabase(nullptr);
  EXPECT_TRUE(CollectBlockReferences(L"A").isEmpty());
}

TEST_F(References, LayerFilterKeepsReferencesOnAChosenLayerIgnoringCase) {
  for (const ACHAR* layer : {L"WALLS", L"Doors", L"Walls2"}) AddLayer(layer);
  AcDbObjectId a = AddBlock(L"A");
  AcDbObjectId walls = Insert(a, {}, L"WALLS");
  AcDbObjectId walls2 = Insert(a, {}, L"Walls2");
  AcDbObjectId doors = Insert(a, {}, L"Doors");
  AcDbObjectId zero = Insert(a);
  Insert(a, {}, L"Walls2");  // two in a row to remove

  LayerFilterState.Layers = {L"walls", L"DOORS"};
  EXPECT_EQ(CollectBlockReferences(L"A").length(), 5);  // not enabled: no effect
  LayerFilterState.Enabled = true;
  EXPECT_EQ(CollectBlockReferences(L"A"), Ids({walls, doors}));

  LayerFilterState.Layers = {L"0", L"walls2"};
  EXPECT_EQ(CollectBlockReferences(L"A").length(), 3);
  EXPECT_EQ(CollectBlockReferences(L"A")[0], walls2);
  EXPECT_EQ(CollectBlockReferences(L"A")[1], zero);

  LayerFilterState.Layers.clear();  // on with no names: nothing passes
  EXPECT_TRUE(CollectBlockReferences(L"A").isEmpty());
}

TEST_F(References, SelectionKeepsTheSelectedInTheHostsOrder) {
  AcDbObjectId a = AddBlock(L"A");
  AcDbObjectId b = AddBlock(L"B");
  AcDbObjectId a1 = Insert(a), a2 = Insert(a), a3 = Insert(a);
  Insert(a);
  Insert(b);
  Insert(b);
  SelectedReferenceIds = Ids({a3, a1, a2});
  EXPECT_EQ(CollectBlockReferences(L"A"), Ids({a1, a2, a3}));
  EXPECT_TRUE(CollectBlockReferences(L"B").isEmpty());

  // Both filters: the layer filter first, then the selection.
  AddLayer(L"Doors");
  AcDbObjectId door = Insert(a, {}, L"Doors");
  SelectedReferenceIds.append(door);
  LayerFilterState = {true, {L"doors"}};
  EXPECT_EQ(CollectBlockReferences(L"A"), Ids({door}));
}

}  // namespace
