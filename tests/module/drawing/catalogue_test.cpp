// The block catalogue of a drawing and the test of typed names against it.
#include <gtest/gtest.h>

#include <memory>

#include "base/text.h"
#include "cad/acdocman.h"
#include "drawing/block_catalogue.h"
#include "drawing_fixture.h"
#include "testsupport/temp_home.h"
#include "win/windows.h"
#include "win/msgbox_sink.h"

namespace {

using drawtest::DrawingTest;

class Catalogue : public DrawingTest {
 protected:
  void SetUp() override {
    DrawingTest::SetUp();
    previous_ = sb::win::SetMessageBoxSink(sink_);
    resources_ = LoadLibraryW((sb::test::BuildBin() / "drawtest_res.dll").wstring().c_str());
    ASSERT_NE(resources_, nullptr);
    acDocManager->pushResourceHandle(resources_);  // as the calling command does
  }
  void TearDown() override {
    acDocManager->popResourceHandle();
    FreeLibrary(resources_);
    sb::win::SetMessageBoxSink(previous_);
    DrawingTest::TearDown();
  }
  std::shared_ptr<sb::win::HeadlessMessageBoxSink> sink_ = std::make_shared<sb::win::HeadlessMessageBoxSink>();
  std::shared_ptr<sb::win::MessageBoxSink> previous_;
  HMODULE resources_ = nullptr;
};

TEST_F(Catalogue, WhichBlocksAreListedAndWithWhichFlag) {
  AddAttdef(AddBlock(L"Door"), L"NO", L"1");
  AddBlock(L"Plain");
  AddAttdef(AddBlock(L"Fixed"), L"KIND", L"steel", true);
  AddBlock(L"*Paper_Space12");
  AddBlock(L"*model_spaceX");
  AddBlock(L"PAPER_SPACE");
  AddBlock(L"*Model_Spac");  // shorter than the prefix
  AddBlock(L"*U");           // anonymous
  AddAttdef(AddBlock(L"*U"), L"A", L"x");
  AcDbObjectId xref = AddBlock(L"Site");
  {
    AcDbBlockTableRecord* rec = nullptr;
    ASSERT_EQ(acdbOpenObject(rec, xref, AcDb::kForWrite), Acad::eOk);
    ASSERT_EQ(rec->setIsFromExternalReference(true), Acad::eOk);
    ASSERT_EQ(rec->setPathName(L"site.dxf"), Acad::eOk);
    ASSERT_EQ(rec->close(), Acad::eOk);
  }

  BlockCatalogue catalogue;
  ASSERT_TRUE(BuildBlockCatalogue(catalogue));
  BlockCatalogue want = {{L"Door", true},         {L"Plain", false},      {L"Fixed", true},
                         {L"PAPER_SPACE", false}, {L"*Model_Spac", false}, {L"Site", false}};
  EXPECT_EQ(catalogue, want);
  EXPECT_TRUE(sink_->Boxes().empty());
}

TEST_F(Catalogue, OnlyAnonymousBlocksGiveTheErrorBoxAndAnEmptyCatalogue) {
  AddBlock(L"*U");
  AddAttdef(AddBlock(L"*U"), L"A", L"x");
  BlockCatalogue catalogue;
  EXPECT_TRUE(BuildBlockCatalogue(catalogue));
  EXPECT_TRUE(catalogue.empty());
  auto boxes = sink_->Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, L"No block definitions in this drawing.");
  EXPECT_EQ(boxes[0].caption, L"Sheetbond test");
  EXPECT_EQ(boxes[0].icon, static_cast<UINT>(MB_ICONERROR));
}

TEST_F(Catalogue, NoDrawingGivesFalseWithoutAMessage) {
  acdbHostApplicationServices()->setWorkingDatabase(nullptr);
  BlockCatalogue catalogue;
  EXPECT_FALSE(BuildBlockCatalogue(catalogue));
  EXPECT_TRUE(sink_->Boxes().empty());
}

TEST(ContainsBlockName, IgnoresCaseButNotLettersOrAccents) {
  BlockCatalogue catalogue = {{L"Door", true}, {L"Fenêtre", false}};
  struct Case {
    const wchar_t* name;
    bool found;
  } cases[] = {
      {L"Door", true},     {L"door", true},     {L"DOOR", true},  {L"dOoR", true},    {L"Doors", false},
      {L"Dóor", false},    {L"FENÊTRE", true},  {L"fenetre", false}, {L"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(ContainsBlockName(catalogue, c.name), c.found) << sb::ToUtf8(c.name);
  EXPECT_FALSE(ContainsBlockName(BlockCatalogue{}, L"Door"));
}

}  // namespace
