// The attribute catalogue of one reference: definitions in block order,
// texts from the reference by tag and by position.
#include <gtest/gtest.h>

#include "drawing/att_info.h"
#include "drawing/db_holders.h"
#include "drawing_fixture.h"

namespace {

using drawtest::DrawingTest;

class Attributes : public DrawingTest {
 protected:
  AttInfoArray Collect(AcDbObjectId reference) {
    AcDbObjPtr<AcDbBlockReference> ref;
    EXPECT_EQ(ref.open(reference, AcDb::kForRead), Acad::eOk);
    AttInfoArray out;
    EXPECT_TRUE(CollectAttInfo(ref.get(), out));
    return out;
  }
};

TEST_F(Attributes, DefinitionsInBlockOrderWithTheReferenceTextsWhereItHasThem) {
  AcDbObjectId block = AddBlock(L"Tag");
  AddAttdef(block, L"A", L"a-default");
  Append(block, new AcDbText);  // other entities are passed over
  AddAttdef(block, L"B", L"b-default");
  AddAttdef(block, L"C", L"c-constant", true);
  AttInfoArray want = {{L"A", L"A?", L"a-default", false},
                       {L"B", L"B?", L"from the reference", false},
                       {L"C", L"C?", L"c-constant", true}};
  EXPECT_EQ(Collect(Insert(block, {{L"b", L"from the reference"}})), want);
}

TEST_F(Attributes, TagMatchingAndNumbering) {
  struct Case {
    const char* what;
    std::vector<const ACHAR*> definitions;
    std::vector<Att> attributes;
    std::vector<std::wstring> values;
  } cases[] = {
      {"two definitions of one tag take its attributes in order",
       {L"NO", L"NAME", L"NO"}, {{L"no", L"17"}, {L"NAME", L"n"}, {L"NO", L"18"}}, {L"17", L"n", L"18"}},
      {"a definition of a tag without an attribute of its own keeps its text",
       {L"NO", L"NAME", L"NO"}, {{L"no", L"17"}}, {L"17", L"d", L"d"}},
      {"a second attribute of a tag with one definition changes nothing",
       {L"X", L"Y", L"Z"}, {{L"X", L"1"}, {L"X", L"2"}}, {L"1", L"d", L"d"}},
      {"attributes beyond the number of definitions change nothing",
       {L"X", L"Y"}, {{L"Y", L"1"}, {L"Q", L"2"}, {L"X", L"3"}}, {L"d", L"1"}},
      {"an attribute whose tag no definition has changes nothing",
       {L"X"}, {{L"W", L"1"}}, {L"d"}},
      {"no definitions: nothing, whatever the reference carries",
       {}, {{L"X", L"1"}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AcDbObjectId block = AddBlock((L"B" + std::to_wstring(&c - cases)).c_str());
    for (const ACHAR* tag : c.definitions) AddAttdef(block, tag, L"d");
    AttInfoArray got = Collect(Insert(block, c.attributes));
    std::vector<std::wstring> values;
    for (const AttInfo& info : got) values.push_back(info.Value);
    EXPECT_EQ(values, c.values);
  }
}

TEST_F(Attributes, ErasedDefinitionsAreLeftOutAndAppendingKeepsWhatIsThere) {
  AcDbObjectId block = AddBlock(L"E");
  AcDbObjectId gone = AddAttdef(block, L"GONE", L"g");
  AddAttdef(block, L"KEPT", L"k");
  AcDbObject* obj = nullptr;
  ASSERT_EQ(acdbOpenAcDbObject(obj, gone, AcDb::kForWrite), Acad::eOk);
  ASSERT_EQ(obj->erase(), Acad::eOk);
  ASSERT_EQ(obj->close(), Acad::eOk);

  AcDbObjPtr<AcDbBlockReference> ref;
  ASSERT_EQ(ref.open(Insert(block, {{L"KEPT", L"mine"}}), AcDb::kForRead), Acad::eOk);
  AttInfoArray out = {{L"EARLIER", L"", L"e", false}};
  ASSERT_TRUE(CollectAttInfo(ref.get(), out));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].Tag, L"EARLIER");
  EXPECT_EQ(out[1], (AttInfo{L"KEPT", L"KEPT?", L"mine", false}));
}

TEST_F(Attributes, AReferenceWithoutABlockGivesFalse) {
  AcDbBlockReference loose;  // in no database and of no block
  AttInfoArray out;
  EXPECT_FALSE(CollectAttInfo(&loose, out));
  EXPECT_TRUE(out.empty());
}

}  // namespace
