// Row application on drawings built through the database's own calls.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cad/dbmain.h"
#include "cmd/cmdsbond.h"
#include "testsupport/drawing.h"
#include "win/msgbox_sink.h"

namespace {

// Fixture for tests that change block references through their handles, as a row of a worksheet
// names them. The drawing starts with the layer WALLS and one block, TAGS, with three attribute
// definitions. A test inserts a reference, hands the returned handle to the functions under test
// and reads the drawing back through the same handle. The helpers close what they open, because an
// object left open would refuse the next open for write.
class RowApplyTest : public cadtest::Drawing {
 protected:
  // The base sets up the drawing first; the layer and the block are added to it.
  void SetUp() override {
    cadtest::Drawing::SetUp();
    AddLayer(L"WALLS");
    block = AddBlock(L"TAGS");
    // Definitions placed apart so that a move shows where each goes.
    AddAttdef(block, L"A", AcGePoint3d(1, 0, 0));
    AddAttdef(block, L"B", AcGePoint3d(0, 1, 0));
    AddAttdef(block, L"C", AcGePoint3d(0, 0, 1));
  }

  // A reference in model space carrying attributes of the given tags, each
  // with the text "old <tag>", placed as the definitions say (a tag with no
  // definition sits at the origin).
  std::wstring Insert(std::vector<std::wstring> tags = {L"A", L"B", L"C"}) {
    // Append hands back just the id and leaves the reference closed, so it is opened again for
    // write before attributes are added.
    auto* ref = new AcDbBlockReference(AcGePoint3d(0, 0, 0), block);
    AcDbObjectId id = Append(db->modelSpaceId(), ref);
    AcDbBlockReference* r = nullptr;
    EXPECT_EQ(acdbOpenObject(r, id, AcDb::kForWrite), Acad::eOk);
    // The attributes keep the order of the tags, and a tag given twice makes two attributes. The
    // tests rely on both when they compare by index.
    for (const std::wstring& tag : tags) {
      auto* att = new AcDbAttribute;
      EXPECT_EQ(att->setTag(tag.c_str()), Acad::eOk);
      EXPECT_EQ(att->setTextString((L"old " + tag).c_str()), Acad::eOk);
      EXPECT_EQ(r->appendAttribute(att), Acad::eOk);
      EXPECT_EQ(att->close(), Acad::eOk);
    }
    // New attributes sit at the origin until this moves them to where their definitions say. It
    // has to run while the reference is still open for write, and it also returns true when a tag
    // has no definition.
    EXPECT_TRUE(RealignAttributes(r));
    EXPECT_EQ(r->close(), Acad::eOk);
    return id.handle().text();
  }

  // An entity that is no block reference: its layer can be changed, but position, scale, rotation
  // and attribute texts must be refused.
  std::wstring Line() {
    return Append(db->modelSpaceId(), new AcDbOpaqueEntity(L"LINE")).handle().text();
  }

  // Copies of an attribute's values, so that they can be compared after the attribute is closed.
  struct AttState {
    std::wstring tag, text;
    AcGePoint3d position;
  };
  // Takes the handle of a block reference. The result follows the order of attributeIds(), so
  // index 0 is the first tag given to Insert.
  std::vector<AttState> Attributes(const std::wstring& handle) {
    std::vector<AttState> out;
    AcDbEntity* e = nullptr;
    EXPECT_TRUE(OpenEntityByHandle(handle.c_str(), AcDb::kForRead, e));
    auto* ref = AcDbBlockReference::cast(e);
    for (AcDbObjectId id : ref->attributeIds()) {
      AcDbAttribute* att = nullptr;
      EXPECT_EQ(ref->openAttribute(att, id, AcDb::kForRead), Acad::eOk);
      out.push_back({att->tagConst(), att->textStringConst(), att->position()});
      EXPECT_EQ(att->close(), Acad::eOk);
    }
    EXPECT_EQ(e->close(), Acad::eOk);
    return out;
  }
  std::vector<std::wstring> Texts(const std::wstring& handle) {
    std::vector<std::wstring> out;
    for (const AttState& a : Attributes(handle)) out.push_back(a.text);
    return out;
  }
  std::wstring LayerOf(const std::wstring& handle) {
    AcDbEntity* e = nullptr;
    EXPECT_TRUE(OpenEntityByHandle(handle.c_str(), AcDb::kForRead, e));
    // layer() returns a buffer that the caller owns: the name is copied first, then the buffer is
    // freed.
    ACHAR* name = e->layer();
    std::wstring layer = name ? name : L"";
    acutDelBuffer(name);
    EXPECT_EQ(e->close(), Acad::eOk);
    return layer;
  }

  AcDbObjectId block;
};

// The tolerance absorbs rounding: the cosine of a computed quarter turn is not exactly zero.
void ExpectPoint(const AcGePoint3d& p, double x, double y, double z) {
  EXPECT_NEAR(p.x, x, 1e-9);
  EXPECT_NEAR(p.y, y, 1e-9);
  EXPECT_NEAR(p.z, z, 1e-9);
}

TEST_F(RowApplyTest, AttributeTextsByTag) {
  // `attributes` are the tags put on the reference, `tags` and `texts` the lists applied to it,
  // and `after` its texts in attribute order.
  struct Case {
    const char* name;
    std::vector<std::wstring> attributes, tags, texts;
    bool result;
    std::vector<std::wstring> after;
  };
  // A false result does not mean that nothing was written. One column T for two attributes T
  // writes "v" to both and still returns false, and with the unknown tag Z the text for A is
  // written all the same. Lists of unequal length, however, leave every text as it was.
  const Case cases[] = {
      {"tag compared ignoring case", {L"A", L"B", L"C"}, {L"a"}, {L"new"}, true, {L"new", L"old B", L"old C"}},
      {"some tags, one text empty", {L"A", L"B", L"C"}, {L"B", L"C"}, {L"x", L""}, true, {L"old A", L"x", L""}},
      {"lists of unequal length", {L"A", L"B", L"C"}, {L"A", L"B"}, {L"x"}, false, {L"old A", L"old B", L"old C"}},
      {"empty lists", {L"A", L"B", L"C"}, {}, {}, true, {L"old A", L"old B", L"old C"}},
      {"two attributes of one tag", {L"T", L"T"}, {L"T"}, {L"v"}, false, {L"v", L"v"}},
      // Columns of a repeated tag pair with the attributes of that tag in order.
      {"two columns, two attributes of one tag", {L"T", L"B", L"t"}, {L"t", L"T"}, {L"one", L"two"}, true,
       {L"one", L"old B", L"two"}},
      {"two columns, one attribute of the tag", {L"A", L"B", L"C"}, {L"A", L"a"}, {L"first", L"second"}, false,
       {L"first", L"old B", L"old C"}},
      {"a tag no attribute carries", {L"A", L"B", L"C"}, {L"A", L"Z"}, {L"x", L"y"}, false,
       {L"x", L"old B", L"old C"}},
  };
  // Each case gets a reference of its own, so no case sees the texts of an earlier one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring ref = Insert(c.attributes);
    EXPECT_EQ(ApplyAttributeValues(c.tags, c.texts, ref.c_str()), c.result);
    EXPECT_EQ(Texts(ref), c.after);
  }
}

TEST_F(RowApplyTest, HandlesThatNameNoReference) {
  const std::wstring line = Line();
  const std::wstring ref = Insert();
  AcDbEntity* e = nullptr;
  EXPECT_FALSE(OpenEntityByHandle(L"not a handle", AcDb::kForRead, e));
  EXPECT_EQ(e, nullptr);
  // Well formed as a hexadecimal handle, but no object of this small drawing has it, unlike the
  // text above, which is no handle at all.
  EXPECT_FALSE(OpenEntityByHandle(L"FFFFF", AcDb::kForRead, e));
  EXPECT_FALSE(ApplyAttributeValues({L"A"}, {L"x"}, L"FFFFF"));
  // Empty lists succeed on a block reference, so the false here comes from the kind of entity and
  // not from the lists.
  EXPECT_FALSE(ApplyAttributeValues({}, {}, line.c_str()));
  EXPECT_FALSE(SetReferencePosition(line.c_str(), AcGePoint3d(5, 5, 5)));
  EXPECT_FALSE(SetReferenceScale(line.c_str(), AcGeScale3d(2)));
  EXPECT_FALSE(SetReferenceRotation(1.0, line.c_str()));

  // An erased reference is not opened, so it is not changed.
  AcDbEntity* r = nullptr;
  // Erasing needs the entity open for write. An erased object stays in the database until it is
  // saved, so its handle alone does not show that it is gone.
  ASSERT_TRUE(OpenEntityByHandle(ref.c_str(), AcDb::kForWrite, r));
  ASSERT_EQ(r->erase(), Acad::eOk);
  ASSERT_EQ(r->close(), Acad::eOk);
  EXPECT_FALSE(ApplyAttributeValues({L"A"}, {L"x"}, ref.c_str()));
  EXPECT_FALSE(SetReferencePosition(ref.c_str(), AcGePoint3d(5, 5, 5)));
  EXPECT_FALSE(SetReferenceLayer(ref.c_str(), L"WALLS"));
}

TEST_F(RowApplyTest, LayerOfAnyEntityToAnExistingLayer) {
  const std::wstring line = Line();
  const std::wstring ref = Insert();
  EXPECT_TRUE(SetReferenceLayer(line.c_str(), L"WALLS"));
  EXPECT_EQ(LayerOf(line), L"WALLS");
  // A missing layer is not created: the reference stays on layer 0, where it was inserted.
  EXPECT_FALSE(SetReferenceLayer(ref.c_str(), L"NO SUCH LAYER"));
  EXPECT_EQ(LayerOf(ref), L"0");
  // Layer names are compared ignoring case, and the name read back is spelled as in the layer
  // table.
  EXPECT_TRUE(SetReferenceLayer(ref.c_str(), L"walls"));
  EXPECT_EQ(LayerOf(ref), L"WALLS");
}

TEST_F(RowApplyTest, PositionScaleAndRotationCarryTheAttributes) {
  const std::wstring ref = Insert();
  // Gives B a text other than the inserted one, so that the moves below would show it if
  // re-placing an attribute also reset its text.
  ASSERT_TRUE(ApplyAttributeValues({L"B"}, {L"kept"}, ref.c_str()));

  EXPECT_TRUE(SetReferencePosition(ref.c_str(), AcGePoint3d(10, 20, 30)));
  std::vector<AttState> atts = Attributes(ref);
  // Insertion point plus the definition's offset: A has the offset (1, 0, 0), so 10 + 1 = 11 in X.
  ExpectPoint(atts[0].position, 11, 20, 30);
  ExpectPoint(atts[1].position, 10, 21, 30);
  ExpectPoint(atts[2].position, 10, 20, 31);
  EXPECT_EQ(atts[1].text, L"kept");

  // The scale works from the insertion point, which stays at (10, 20, 30): A's offset grows from 1
  // to 2 and gives X = 12, C's gives Z = 32.
  EXPECT_TRUE(SetReferenceScale(ref.c_str(), AcGeScale3d(2, 2, 2)));
  atts = Attributes(ref);
  ExpectPoint(atts[0].position, 12, 20, 30);
  ExpectPoint(atts[2].position, 10, 20, 32);

  // A quarter turn about the Z axis through the insertion point, on top of the scale: A's offset
  // (2, 0, 0) becomes (0, 2, 0), hence (10, 22, 30), and B's (0, 2, 0) becomes (-2, 0, 0), hence
  // (8, 20, 30). Note that this function takes the angle first and the handle second.
  EXPECT_TRUE(SetReferenceRotation(std::acos(-1.0) / 2, ref.c_str()));
  atts = Attributes(ref);
  ExpectPoint(atts[0].position, 10, 22, 30);
  ExpectPoint(atts[1].position, 8, 20, 30);
  EXPECT_EQ(Texts(ref), (std::vector<std::wstring>{L"old A", L"kept", L"old C"}));

  // A zero factor is refused by the reference: nothing changes.
  EXPECT_FALSE(SetReferenceScale(ref.c_str(), AcGeScale3d(0, 1, 1)));
  ExpectPoint(Attributes(ref)[0].position, 10, 22, 30);
}

TEST_F(RowApplyTest, AttributeWithoutDefinitionStaysWhereItIs) {
  const std::wstring ref = Insert({L"A", L"LOOSE"});
  // The loose attribute does not make the move fail: A goes to 5 + 1 = 6 and LOOSE stays at the
  // origin.
  EXPECT_TRUE(SetReferencePosition(ref.c_str(), AcGePoint3d(5, 0, 0)));
  std::vector<AttState> atts = Attributes(ref);
  ExpectPoint(atts[0].position, 6, 0, 0);
  ExpectPoint(atts[1].position, 0, 0, 0);
}

// Everything a row can change on a reference, as one text.
std::wstring State(const std::wstring& handle) {
  // Numbers are written with the stream's default of six significant digits, so smaller
  // differences do not show in a comparison.
  std::wostringstream out;
  AcDbEntity* e = nullptr;
  if (!OpenEntityByHandle(handle.c_str(), AcDb::kForRead, e)) return L"not open";
  auto layerOf = [](const AcDbEntity* entity) {
    ACHAR* name = entity->layer();
    std::wstring layer = name ? name : L"";
    acutDelBuffer(name);
    return layer;
  };
  out << layerOf(e);
  // For an entity of another kind the text is its layer alone.
  if (auto* ref = AcDbBlockReference::cast(e)) {
    const AcGePoint3d p = ref->position();
    const AcGeScale3d sc = ref->scaleFactors();
    out << L" at " << p.x << L"," << p.y << L"," << p.z << L" turned " << ref->rotation() << L" scaled " << sc.sx
        << L"," << sc.sy << L"," << sc.sz;
    for (AcDbObjectId id : ref->attributeIds()) {
      AcDbAttribute* att = nullptr;
      if (ref->openAttribute(att, id, AcDb::kForRead) != Acad::eOk) continue;
      const AcGePoint3d q = att->position();
      out << L"\n  " << att->tagConst() << L" [" << att->textStringConst() << L"/" << att->fieldLength() << L"] at "
          << q.x << L"," << q.y << L"," << q.z << L" turned " << att->rotation() << L" height " << att->height()
          << L" on " << layerOf(att);
      (void)att->close();
    }
  }
  (void)e->close();
  return out.str();
}

// Applies the same changes to two references made alike, one through ApplyReferenceChanges and one
// through ApplyEachReferenceChange, and requires the same state of both. A change to the order or
// the error handling of one function must therefore be matched in the other.
TEST_F(RowApplyTest, OneOpenPerRowLeavesTheDrawingOfEachOperationOnItsOwn) {
  AddLayer(L"LOCKED");
  AddLayer(L"SPARE");
  const double inf = std::numeric_limits<double>::infinity();
  // A negative `attribute` means the reference itself, otherwise it is an index into its
  // attributes.
  auto setLayer = [](const std::wstring& handle, const ACHAR* layer, int attribute) {
    AcDbEntity* e = nullptr;
    ASSERT_TRUE(OpenEntityByHandle(handle.c_str(), AcDb::kForWrite, e));
    auto* ref = AcDbBlockReference::cast(e);
    if (attribute < 0) {
      EXPECT_EQ(e->setLayer(layer, true, false), Acad::eOk);
    } else {
      AcDbAttribute* att = nullptr;
      ASSERT_EQ(ref->openAttribute(att, ref->attributeIds()[attribute], AcDb::kForWrite), Acad::eOk);
      EXPECT_EQ(att->setLayer(layer, true, false), Acad::eOk);
      EXPECT_EQ(att->close(), Acad::eOk);
    }
    EXPECT_EQ(e->close(), Acad::eOk);
  };
  struct Case {
    const char* name;
    std::function<void(const std::wstring&)> prepare;  // before LOCKED is locked
    // The values below stand in the order tags, texts, position, scale, layer, rotation;
    // std::nullopt is a property the row does not give.
    ReferenceChanges changes;
    // When true, the state must also differ from the one before, so two functions that both do
    // nothing cannot pass. One accepted value is enough: with lists of unequal length the texts
    // are refused and the rotation makes the difference.
    bool changesSomething;
  };
  // Changes A through a tag in the other case and empties C; B has no column and keeps its text.
  const std::vector<std::wstring> tags = {L"a", L"C"}, texts = {L"new a", L""};
  const Case cases[] = {
      {"every property, the layer it is on", nullptr,
       {tags, texts, AcGePoint3d(5, 6, 7), AcGeScale3d(2, 2, 2), L"0", 0.5}, true},
      {"another layer, then a rotation", nullptr, {tags, texts, AcGePoint3d(1, 2, 3), std::nullopt, L"spare", 1.0},
       true},
      {"a locked layer closes the reference to the rotation", nullptr,
       {tags, texts, AcGePoint3d(1, 2, 3), std::nullopt, L"LOCKED", 1.0}, true},
      {"an attribute on a locked layer, re-placed by the rotation",
       [&](const std::wstring& h) { setLayer(h, L"LOCKED", 1); },
       {tags, texts, AcGePoint3d(1, 2, 3), std::nullopt, L"0", 1.0}, true},
      {"an attribute on a locked layer, no rotation", [&](const std::wstring& h) { setLayer(h, L"LOCKED", 1); },
       {tags, texts, AcGePoint3d(1, 2, 3), AcGeScale3d(3, 3, 3), L"0", std::nullopt}, true},
      {"the reference on a locked layer", [&](const std::wstring& h) { setLayer(h, L"LOCKED", -1); },
       {tags, texts, AcGePoint3d(1, 2, 3), std::nullopt, L"0", 1.0}, false},
      {"refused values", nullptr, {tags, texts, AcGePoint3d(inf, 0, 0), AcGeScale3d(0, 1, 1), L"0", inf}, true},
      {"a zero scale, then a rotation", nullptr,
       {{}, {}, AcGePoint3d(4, 4, 4), AcGeScale3d(0, 1, 1), std::nullopt, 1.0}, true},
      {"a layer the drawing does not have", nullptr,
       {tags, texts, AcGePoint3d(1, 2, 3), std::nullopt, L"NO SUCH LAYER", 1.0}, true},
      {"lists of unequal length", nullptr, {{L"A", L"B"}, {L"x"}, std::nullopt, std::nullopt, std::nullopt, 2.0},
       true},
      {"texts only", nullptr, {tags, texts, std::nullopt, std::nullopt, std::nullopt, std::nullopt}, true},
  };
  struct Pair {
    std::wstring once, each, before;
  };
  std::vector<Pair> pairs;
  // All pairs are made and prepared before the layer is locked, since entities on a locked layer
  // cannot be opened for write in the ordinary way.
  for (const Case& c : cases) {
    Pair p{Insert(), Insert(), L""};
    if (c.prepare) {
      c.prepare(p.once);
      c.prepare(p.each);
    }
    // Taken after the preparation, so that the move to LOCKED does not count as a change. The
    // check that follows makes sure both references start out alike.
    p.before = State(p.once);
    ASSERT_EQ(p.before, State(p.each)) << c.name;
    pairs.push_back(p);
  }
  AcDbLayerTableRecord* locked = nullptr;
  AcDbLayerTable* table = nullptr;
  ASSERT_EQ(db->getLayerTable(table, AcDb::kForRead), Acad::eOk);
  // Just the record is modified, so the table itself is open for read.
  ASSERT_EQ(table->getAt(L"LOCKED", locked, AcDb::kForWrite), Acad::eOk);
  ASSERT_EQ(locked->setIsLocked(true), Acad::eOk);
  ASSERT_EQ(locked->close(), Acad::eOk);
  ASSERT_EQ(table->close(), Acad::eOk);

  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    ApplyReferenceChanges(pairs[i].once.c_str(), cases[i].changes);
    ApplyEachReferenceChange(pairs[i].each.c_str(), cases[i].changes);
    EXPECT_EQ(State(pairs[i].once), State(pairs[i].each));
    if (cases[i].changesSomething) {
      EXPECT_NE(State(pairs[i].once), pairs[i].before);
    }
  }

  // Of an entity that is no block reference only the layer changes; a handle
  // of nothing changes nothing.
  const std::wstring line = Line();
  // The texts, the position and the rotation do not apply to a line, and they must not keep its
  // layer from being set.
  ApplyReferenceChanges(line.c_str(), {tags, texts, AcGePoint3d(1, 1, 1), std::nullopt, L"SPARE", 1.0});
  EXPECT_EQ(LayerOf(line), L"SPARE");
  ApplyReferenceChanges(L"FFFFF", {tags, texts, AcGePoint3d(1, 1, 1), std::nullopt, L"SPARE", 1.0});
}

TEST_F(RowApplyTest, NullArgumentsShowTheAssertionBox) {
  // Records the message boxes instead of showing them, so the test does not wait for a click.
  auto sink = std::make_shared<sb::win::HeadlessMessageBoxSink>();
  auto previous = sb::win::SetMessageBoxSink(sink);
  AcDbAttributeDefinition* def = nullptr;
  // Neither object is in a drawing; they serve as the argument that is not null, so that each call
  // fails on the other one.
  AcDbBlockReference ref;
  AcDbAttribute att;
  EXPECT_FALSE(RealignAttributes(nullptr));
  EXPECT_FALSE(FindAttributeDefinition(nullptr, &ref, def, AcDb::kForRead));
  EXPECT_FALSE(FindAttributeDefinition(&att, nullptr, def, AcDb::kForRead));
  // Put back before the checks, because a failing ASSERT leaves the test at once and would keep
  // this sink for the tests after it.
  sb::win::SetMessageBoxSink(previous);

  const auto boxes = sink->Boxes();
  // Has to stop the test on failure: the loop runs over the boxes and indexes the three conditions
  // with the same number.
  ASSERT_EQ(boxes.size(), 3u);
  // In the order of the calls above: the null reference, the null attribute, then the null
  // reference of the second search.
  const wchar_t* conditions[] = {L"pRef != NULL", L"pAtt != NULL", L"pRef != NULL"};
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    EXPECT_EQ(boxes[i].caption, L"Assertion failed");
    EXPECT_EQ(boxes[i].owner, nullptr);
    EXPECT_EQ(boxes[i].icon, UINT(MB_ICONERROR));
    EXPECT_NE(boxes[i].text.find(L"Module: "), std::wstring::npos);
    // The line number itself is not compared, so edits that shift lines in cmdsbond.cpp do not
    // break the test.
    EXPECT_NE(boxes[i].text.find(L"cmdsbond.cpp\nLine: "), std::wstring::npos);
    EXPECT_NE(boxes[i].text.find(std::wstring(L"\nCondition: ") + conditions[i]), std::wstring::npos) << i;
  }
}

}  // namespace
