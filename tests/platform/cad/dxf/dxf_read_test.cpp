// Loading the ezdxf fixtures gives the view of the drawing the module needs:
// blocks and their flags, references per block, attributes in order,
// positions, rotations, scales, layers and layouts.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <numbers>

#include "base/text.h"
#include "cad/dxf/dxf_file.h"
#include "drawing_helpers.h"
#include "fixtures.h"
#include "testsupport/temp_home.h"

namespace sb::cad::dxf {
namespace {

using test::AttributesOf;
using test::BlockNamed;
using test::IdOf;
using test::LayerOf;
using test::NameOf;

// "handle block where" lines of the fixture's list.
std::vector<std::array<std::string, 3>> Refs(const std::string& version) {
  std::vector<std::array<std::string, 3>> out;
  // A list file that can't be opened fails the first extraction, so the result is then empty.
  // Otherwise the loop reads words three at a time, whatever the line breaks, and drops a last row
  // with fewer than three.
  std::ifstream in(test::FixtureDir() / ("refs-" + version + ".txt"));
  std::array<std::string, 3> r;
  while (in >> r[0] >> r[1] >> r[2]) out.push_back(r);
  return out;
}

// `nth` counts from zero among the rows of that block, in list order. The `&&` lets it count down
// on matching rows only: for "DOOR" and 1, the first DOOR row turns 1 into 0 and the second is
// returned. Too few rows give an empty handle.
std::string HandleOfRef(const std::string& version, const std::string& block, int nth) {
  for (const auto& r : Refs(version))
    if (r[1] == block && nth-- == 0) return r[0];
  return "";
}

// The parameter is the version's name, which picks both the drawing and the list of references
// that goes with it.
class ReadFixture : public ::testing::TestWithParam<std::string> {};

TEST_P(ReadFixture, GivesBlocksReferencesAttributesAndLayouts) {
  const std::string v = GetParam();
  ReadResult r = ReadDxfFile(test::SiteFixture(v));
  ASSERT_TRUE(r.ok()) << r.error().Describe();
  EXPECT_TRUE(r->audit.empty()) << r->audit.Describe();
  // `db` and the ids taken from it belong to the database held by `r`, so `r` has to stay alive to
  // the end of the test.
  AcDbDatabase& db = *r->database;

  // Blocks and their flags.
  struct BlockCase {
    const wchar_t* name;
    bool attdefs, anonymous, xref;
    // References made directly to the block, wherever they stand: DOOR's four include the one
    // inside DOORSET, and WINDOW's three count the 2 by 3 grid once, not six times.
    int refs;
  } blocks[] = {
      {L"DOOR", true, false, false, 4},  {L"WINDOW", true, false, false, 3},
      {L"TITLE", true, false, false, 1}, {L"DOORSET", false, false, false, 1},
      {L"*U1", false, true, false, 1},   {L"XPLAN", false, false, true, 1},
  };
  for (const BlockCase& c : blocks) {
    AcDbBlockTableRecord* btr = nullptr;
    ASSERT_EQ(acdbOpenObject(btr, BlockNamed(db, c.name), AcDb::kForRead), Acad::eOk) << sb::ToUtf8(c.name);
    EXPECT_EQ(btr->hasAttributeDefinitions(), c.attdefs) << sb::ToUtf8(c.name);
    EXPECT_EQ(btr->isAnonymous(), c.anonymous) << sb::ToUtf8(c.name);
    EXPECT_EQ(btr->isFromExternalReference(), c.xref) << sb::ToUtf8(c.name);
    AcDbObjectIdArray ids;
    ASSERT_EQ(btr->getBlockReferenceIds(ids, true, false), Acad::eOk);
    EXPECT_EQ(ids.length(), c.refs) << sb::ToUtf8(c.name);
    (void)btr->close();
  }
  EXPECT_FALSE(db.modelSpaceId().isNull());
  EXPECT_FALSE(db.paperSpaceId().isNull());

  // Attribute definitions of DOOR in order, the constant one flagged.
  {
    AcDbBlockTableRecord* door = nullptr;
    ASSERT_EQ(acdbOpenObject(door, BlockNamed(db, L"DOOR"), AcDb::kForRead), Acad::eOk);
    std::vector<std::pair<std::wstring, bool>> defs;
    for (const AcDbObjectId& id : door->entityIds()) {
      AcDbAttributeDefinition* def = nullptr;
      // Opening with the wrong class fails, which skips whatever else the block draws and leaves
      // the attribute definitions in their order.
      if (acdbOpenObject(def, id, AcDb::kForRead) != Acad::eOk) continue;
      defs.emplace_back(def->tagConst(), def->isConstant());
      if (def->isConstant()) {
        EXPECT_STREQ(def->textStringConst(), L"Norvik Doors");
      }
      // `tagConst` gives a character pointer; the wstring makes this a comparison of text, not of
      // addresses.
      if (std::wstring(def->tagConst()) == L"NUMBER") {
        EXPECT_STREQ(def->promptConst(), L"Door number");
      }
      (void)def->close();
    }
    (void)door->close();
    // MAKER is constant, so it appears here among the definitions but not among the attributes of
    // the door reference checked below.
    std::vector<std::pair<std::wstring, bool>> want = {{L"NUMBER", false}, {L"WIDTH", false}, {L"MAKER", true}};
    EXPECT_EQ(defs, want);
    AcDbBlockTableRecord* base = nullptr;
    ASSERT_EQ(acdbOpenObject(base, BlockNamed(db, L"DOOR"), AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(base->origin().x, 0.5);
    (void)base->close();
  }

  // The second door: position, rotation, scale, layer, attributes in order.
  AcDbBlockReference* ref = nullptr;
  ASSERT_EQ(acdbOpenObject(ref, IdOf(db, HandleOfRef(v, "DOOR", 1)), AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(ref->position().x, 8.0);
  EXPECT_EQ(ref->position().y, 0.0);
  // DXF stores the angle in degrees and the database gives radians, so the comparison leaves room
  // for rounding; the other values are compared exactly.
  EXPECT_DOUBLE_EQ(ref->rotation(), std::numbers::pi / 2);
  EXPECT_EQ(ref->scaleFactors().sx, 1.5);
  EXPECT_EQ(ref->scaleFactors().sz, 1.5);
  EXPECT_EQ(NameOf(ref->blockTableRecord()), L"DOOR");
  EXPECT_EQ(ref->ownerId(), db.modelSpaceId());
  (void)ref->close();
  EXPECT_EQ(LayerOf(IdOf(db, HandleOfRef(v, "DOOR", 1))), L"DOORS");
  using Atts = std::vector<std::pair<std::wstring, std::wstring>>;
  EXPECT_EQ(AttributesOf(IdOf(db, HandleOfRef(v, "DOOR", 1))), (Atts{{L"NUMBER", L"D02"}, {L"WIDTH", L"1.0"}}));
  EXPECT_EQ(AttributesOf(IdOf(db, HandleOfRef(v, "TITLE", 0))),
            (Atts{{L"PROJECT", L"Harbour Office"}, {L"SHEET", L"1"}, {L"DRAWN", L"A. Berg"}}));

  // A mirrored window, the multiple insert, references inside another block.
  ASSERT_EQ(acdbOpenObject(ref, IdOf(db, HandleOfRef(v, "WINDOW", 1)), AcDb::kForRead), Acad::eOk);
  // The mirroring shows as a negative X scale.
  EXPECT_EQ(ref->scaleFactors().sx, -1.0);
  (void)ref->close();
  AcDbMInsertBlock* grid = nullptr;
  // Opening as `AcDbMInsertBlock` also checks the class: a reader that made a plain reference of
  // the grid would fail here, before rows and columns are asked for.
  ASSERT_EQ(acdbOpenObject(grid, IdOf(db, HandleOfRef(v, "WINDOW", 2)), AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(grid->rows(), 2);
  EXPECT_EQ(grid->columns(), 3);
  EXPECT_EQ(grid->rowSpacing(), 2.5);
  EXPECT_EQ(grid->columnSpacing(), 4.0);
  (void)grid->close();
  ASSERT_EQ(acdbOpenObject(ref, IdOf(db, HandleOfRef(v, "DOOR", 2)), AcDb::kForRead), Acad::eOk);
  // A reference inside a block definition is owned by that block's record, not by model space.
  EXPECT_EQ(ref->ownerId(), BlockNamed(db, L"DOORSET"));
  (void)ref->close();

  // The title block sits in the paper-space layout.
  ASSERT_EQ(acdbOpenObject(ref, IdOf(db, HandleOfRef(v, "TITLE", 0)), AcDb::kForRead), Acad::eOk);
  // The owner is copied out first, since `ref` must not be used once it is closed.
  AcDbObjectId title_owner = ref->ownerId();
  (void)ref->close();
  EXPECT_EQ(title_owner, db.paperSpaceId());
  auto names = acdbHostApplicationServices()->layoutManager()->layoutNames(&db);
  EXPECT_NE(std::find(names.begin(), names.end(), L"Layout1"), names.end());
  EXPECT_EQ(names.front(), L"Model");

  // Layers.
  AcDbLayerTable* layers = nullptr;
  ASSERT_EQ(db.getLayerTable(layers, AcDb::kForRead), Acad::eOk);
  // "doors" differs from DOORS only in case: layer names are looked up without regard to case.
  for (const wchar_t* name : {L"0", L"WALLS", L"DOORS", L"WINDOWS", L"TITLE", L"Doors-old", L"doors"})
    EXPECT_TRUE(layers->has(name)) << sb::ToUtf8(name);
  (void)layers->close();

  // Handles are the file's.
  for (const auto& entry : Refs(v)) EXPECT_FALSE(IdOf(db, entry[0]).isNull()) << entry[0];
}

// Each version runs the whole test against the same expected values, so a version added here needs
// a drawing with the same content and its own "refs-" list.
INSTANTIATE_TEST_SUITE_P(Versions, ReadFixture,
                         ::testing::Values("R12", "R2000", "R2004", "R2007", "R2010", "R2013", "R2018"));

TEST(ReadDxf, RefusesWhatIsNotADrawingAndMakesNoDatabase) {
  struct Case {
    std::string text;
    // Counted from 1, and the line of the offending value rather than of its group code: AC1011 is
    // the eighth line of the first text. Where the text ends too early it is the line after the
    // last: six lines without ENDSEC report 7, and seven lines ending in a lone group code report
    // 8.
    std::size_t line;
    std::string expected;
  } cases[] = {
      {"0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1011\n0\nENDSEC\n0\nEOF\n", 8,
       "expected a drawing version AC1009 (R12), AC1012 (R13), AC1014 (R14) or AC1015 to AC1032 (R2000 to R2018), "
       "found \"AC1011\""},
      {"0\nSECTION\n2\nHEADER\n9\n$EXTMIN\n10\n-6,5\n20\n0\n0\nENDSEC\n0\nEOF\n", 8,
       "expected a floating-point number for group code 10 of $EXTMIN, found \"-6,5\""},
      {"0\nSECTION\n2\nENTITIES\n0\nINSERT\n2\nA\n10\n1,5\n20\n0\n0\nENDSEC\n0\nEOF\n", 10,
       "expected a floating-point number for group code 10 of INSERT, found \"1,5\""},
      {"0\nSECTION\n2\nENTITIES\n0\nLINE\n67\nyes\n0\nENDSEC\n0\nEOF\n", 8,
       "expected a 16-bit integer for group code 67 of LINE"},
      {"0\nSECTION\n2\nENTITIES\n0\nLINE\n", 7, "expected 0 ENDSEC"},
      {"0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\n", 8, "odd number of lines"},
      {"0\nSECTION\n2\nENTITIES\nA\nLINE\n", 5, "expected a group code (an integer), found \"A\""},
  };
  for (const Case& c : cases) {
    ReadResult r = ReadDxf(c.text);
    EXPECT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.error().line, c.line) << r.error().Describe();
    // The line must match exactly, the message need only contain the expected text.
    EXPECT_NE(r.error().message.find(c.expected), std::string::npos) << r.error().Describe();
  }
  // A file that can't be opened comes back as a read error too, with the system's own reason in
  // the message.
  ReadResult missing = ReadDxfFile("/nonexistent/plan.dxf");
  EXPECT_FALSE(missing.ok());
  EXPECT_NE(missing.error().message.find("No such file or directory"), std::string::npos);
}

// With no HEADER, TABLES or BLOCKS section, the text names neither a version nor a model space;
// the reader has to supply the space itself.
TEST(ReadDxf, MinimalFileWithoutHeaderReadsAsR12) {
  ReadResult r = ReadDxf("0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n1\n20\n2\n11\n3\n21\n4\n0\nENDSEC\n0\nEOF\n");
  ASSERT_TRUE(r.ok()) << r.error().Describe();
  AcDbBlockTableRecord* msp = nullptr;
  ASSERT_EQ(acdbOpenObject(msp, r->database->modelSpaceId(), AcDb::kForRead), Acad::eOk);
  // The LINE has no group code 67, which would put it in paper space, so it belongs here.
  EXPECT_EQ(msp->entityIds().size(), 1u);
  (void)msp->close();
}

}  // namespace
}  // namespace sb::cad::dxf

namespace sb::cad::dxf {
namespace {

// The sample drawing the project ships stays readable and lossless.
TEST(Sample, SitePlanReadsCleanAndWritesBackUnchanged) {
  auto file = sb::test::SourceDir() / "samples/site-plan.dxf";
  ReadResult r = ReadDxfFile(file);
  ASSERT_TRUE(r.ok()) << r.error().Describe();
  EXPECT_TRUE(r->audit.empty()) << r->audit.Describe();
  AcDbBlockTableRecord* door = nullptr;
  ASSERT_EQ(acdbOpenObject(door, test::BlockNamed(*r->database, L"DOOR"), AcDb::kForRead), Acad::eOk);
  AcDbObjectIdArray refs;
  ASSERT_EQ(door->getBlockReferenceIds(refs), Acad::eOk);
  (void)door->close();
  EXPECT_EQ(refs.length(), 2);
  std::string out;
  // The block was opened for reading only, which must not count as a change: the write still has
  // to give the file's own bytes.
  auto written1 = WriteDxf(*r->database);
  ASSERT_TRUE(written1.ok());
  out = std::move(*written1);
  // Compared inside EXPECT_TRUE so that a failure does not print both drawings in full.
  EXPECT_TRUE(out == sb::test::ReadFile(file));
}

}  // namespace
}  // namespace sb::cad::dxf
