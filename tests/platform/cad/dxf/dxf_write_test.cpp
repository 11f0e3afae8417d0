// Writing back: unchanged drawings byte for byte in every writer's style;
// changed drawings with only the changed values replaced, read back by ezdxf
// with no audit error and exactly those changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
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

using test::RefHandle;

TEST(WriteDxf, UnchangedDrawingIsWrittenByteForByteInEveryStyle) {
  for (const std::string& v : test::Versions()) {
    std::string plain = sb::test::ReadFile(test::SiteFixture(v));
    for (const std::string& text : {plain, test::WithCrlf(plain), test::UnpaddedWithComments(plain)}) {
      ReadResult r = ReadDxf(text);
      ASSERT_TRUE(r.ok()) << v << ": " << r.error().Describe();
      std::string out;
      auto written1 = WriteDxf(*r->database);
      ASSERT_TRUE(written1.ok());
      out = std::move(*written1);
      EXPECT_TRUE(out == text) << v << ": unchanged drawing written differently";
    }
  }
}

TEST(WriteDxf, OpeningForWriteWithoutChangeKeepsTheBytes) {
  std::string text = sb::test::ReadFile(test::SiteFixture("R2018"));
  ReadResult r = ReadDxf(text);
  ASSERT_TRUE(r.ok());
  AcDbBlockReference* ref = nullptr;
  ASSERT_EQ(acdbOpenObject(ref, IdOf(*r->database, RefHandle("R2018", "DOOR", 1)), AcDb::kForWrite), Acad::eOk);
  ASSERT_EQ(ref->setPosition(ref->position()), Acad::eOk);
  ASSERT_EQ(ref->setRotation(ref->rotation()), Acad::eOk);
  (void)ref->close();
  std::string out;
  auto written2 = WriteDxf(*r->database);
  ASSERT_TRUE(written2.ok());
  out = std::move(*written2);
  EXPECT_TRUE(out == text);
}

// The edits a row import makes, through the database.
void Edit(AcDbDatabase& db, const std::string& v) {
  auto ref_of = [&](const char* block, int nth) { return IdOf(db, RefHandle(v, block, nth)); };
  // Attribute texts of the first door (one with a character outside ASCII).
  AcDbBlockReference* ref = nullptr;
  ASSERT_EQ(acdbOpenObject(ref, ref_of("DOOR", 0), AcDb::kForRead), Acad::eOk);
  for (const AcDbObjectId& id : ref->attributeIds()) {
    AcDbAttribute* att = nullptr;
    ASSERT_EQ(ref->openAttribute(att, id, AcDb::kForWrite), Acad::eOk);
    if (std::wstring(att->tagConst()) == L"NUMBER") {
      ASSERT_EQ(att->setTextString(L"D01-T\u00FCr"), Acad::eOk);
    }
    (void)att->close();
  }
  (void)ref->close();
  // Position of a window, scale of the second door, rotation of the title.
  ASSERT_EQ(acdbOpenObject(ref, ref_of("WINDOW", 0), AcDb::kForWrite), Acad::eOk);
  ASSERT_EQ(ref->setPosition({13.25, 1.5, 0}), Acad::eOk);
  (void)ref->close();
  ASSERT_EQ(acdbOpenObject(ref, ref_of("DOOR", 1), AcDb::kForWrite), Acad::eOk);
  ASSERT_EQ(ref->setScaleFactors({2, 2, 2}), Acad::eOk);
  (void)ref->close();
  ASSERT_EQ(acdbOpenObject(ref, ref_of("TITLE", 0), AcDb::kForWrite), Acad::eOk);
  ASSERT_EQ(ref->setRotation(15 * std::numbers::pi / 180), Acad::eOk);
  (void)ref->close();
  // Layer of the mirrored window, and of the door inside the door set.
  for (auto id : {ref_of("WINDOW", 1), ref_of("DOOR", 2)}) {
    AcDbEntity* ent = nullptr;
    ASSERT_EQ(acdbOpenAcDbEntity(ent, id, AcDb::kForWrite), Acad::eOk);
    ASSERT_EQ(ent->setLayer(L"Doors-old", false), Acad::eOk);
    (void)ent->close();
  }
}

// What ezdxf should see after Edit: the original lines with those changes.
std::vector<std::string> Expected(std::vector<std::string> lines, const std::string& v) {
  auto find = [&](const std::string& prefix) {
    auto it = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    EXPECT_NE(it, lines.end()) << prefix;
    return it;
  };
  auto replace_field = [](std::string& line, int field, const std::string& value) {
    std::size_t pos = 0;
    for (int i = 0; i < field; ++i) pos = line.find(' ', pos) + 1;
    std::size_t end = line.find(' ', pos);
    line.replace(pos, end == std::string::npos ? std::string::npos : end - pos, value);
  };
  *find("ATTRIB " + RefHandle(v, "DOOR", 0) + " NUMBER ") =
      "ATTRIB " + RefHandle(v, "DOOR", 0) + " NUMBER D01-T\xC3\xBCr";
  auto w = find("INSERT " + RefHandle(v, "WINDOW", 0) + " ");
  replace_field(*w, 3, "13.25");
  replace_field(*w, 4, "1.5");
  auto d = find("INSERT " + RefHandle(v, "DOOR", 1) + " ");
  for (int f : {6, 7, 8}) replace_field(*d, f, "2.0");
  replace_field(*find("INSERT " + RefHandle(v, "TITLE", 0) + " "), 9, "15.0");
  replace_field(*find("INSERT " + RefHandle(v, "WINDOW", 1) + " "), 10, "Doors-old");
  replace_field(*find("INSERT " + RefHandle(v, "DOOR", 2) + " "), 10, "Doors-old");
  return lines;
}

// Lines of `after` that are not the line at the same place in `before`,
// after aligning on the lines inserted: a small diff for files that differ
// in a few values.
int ChangedLines(const std::string& before, const std::string& after) {
  auto split = [](const std::string& s) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos < s.size()) {
      std::size_t nl = s.find('\n', pos);
      out.push_back(s.substr(pos, nl - pos));
      pos = nl == std::string::npos ? s.size() : nl + 1;
    }
    return out;
  };
  std::vector<std::string> a = split(before), b = split(after);
  int changed = 0;
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i] == b[j]) {
      ++i, ++j;
      continue;
    }
    // A run of inserted lines ends where `after` meets `before` again.
    std::size_t k = j;
    while (k < b.size() && k < j + 8 && b[k] != a[i]) ++k;
    if (k < b.size() && b[k] == a[i] && k + 1 < b.size() && i + 1 < a.size() && b[k + 1] == a[i + 1]) {
      changed += static_cast<int>(k - j);
      j = k;
    } else {
      ++changed, ++i, ++j;
    }
  }
  return changed + static_cast<int>(b.size() - j);
}

// The one thing the comparison leaves out: the handle seed, which moves
// whenever objects took handles (an R12 file's block records do at load).
std::vector<std::string> Normalised(std::vector<std::string> lines) {
  std::erase_if(lines, [](const std::string& l) { return l.rfind("HANDSEED ", 0) == 0; });
  return lines;
}

class WriteChanged : public ::testing::TestWithParam<std::string> {};

TEST_P(WriteChanged, EzdxfSeesExactlyTheChangesAndNoAuditError) {
  const std::string v = GetParam();
  sb::test::TempDir dir;
  auto file = dir.path() / "site.dxf";
  std::filesystem::copy_file(test::SiteFixture(v), file);
  std::string original = sb::test::ReadFile(file);
  std::vector<std::string> before = test::Inspect(file.string());
  ReadResult r = ReadDxfFile(file);
  ASSERT_TRUE(r.ok()) << r.error().Describe();
  Edit(*r->database, v);
  ASSERT_TRUE(SaveDxfFile(*r->database, file).ok());
  EXPECT_EQ(sb::test::ReadFile(dir.path() / "site.bak"), original);
  std::vector<std::string> after = test::Inspect(file.string());
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(after[0], "AUDIT 0");
  EXPECT_EQ(Normalised(after), Normalised(Expected(before, v)));

  // Only the changed values differ: the same lines but for the changed
  // values, and the rotation group the title had left out at its default.
  std::string saved = sb::test::ReadFile(file);
  // (R12 also states the seed the load moved.)
  EXPECT_EQ(ChangedLines(original, saved), v == "R12" ? 11 : 10);

  // Saving again without a change writes the same text; reading it again
  // and writing it gives it back too.
  ASSERT_TRUE(SaveDxfFile(*r->database, file).ok());
  EXPECT_EQ(sb::test::ReadFile(file), saved);
  ReadResult again = ReadDxf(saved);
  ASSERT_TRUE(again.ok());
  std::string out;
  auto written3 = WriteDxf(*again->database);
  ASSERT_TRUE(written3.ok());
  out = std::move(*written3);
  EXPECT_TRUE(out == saved);

  // A further change after the save starts from the saved file.
  AcDbEntity* ent = nullptr;
  ASSERT_EQ(acdbOpenAcDbEntity(ent, IdOf(*r->database, RefHandle(v, "DOOR", 0)), AcDb::kForWrite), Acad::eOk);
  ASSERT_EQ(ent->setLayer(L"WALLS", false), Acad::eOk);
  (void)ent->close();
  ASSERT_TRUE(SaveDxfFile(*r->database, file).ok());
  EXPECT_EQ(sb::test::ReadFile(dir.path() / "site.bak"), saved);
  std::vector<std::string> third = test::Inspect(file.string());
  std::vector<std::string> want = Expected(before, v);
  for (std::string& line : want)
    if (line.rfind("INSERT " + RefHandle(v, "DOOR", 0) + " ", 0) == 0) line.replace(line.find(" DOORS "), 7, " WALLS ");
  EXPECT_EQ(Normalised(third), Normalised(want));
}

TEST_P(WriteChanged, NewAttributesAndReferencesAreWritten) {
  const std::string v = GetParam();
  sb::test::TempDir dir;
  auto file = dir.path() / "site.dxf";
  std::filesystem::copy_file(test::SiteFixture(v), file);
  ReadResult r = ReadDxfFile(file);
  ASSERT_TRUE(r.ok());
  AcDbDatabase& db = *r->database;
  // A new window in model space with its attributes from the definitions.
  AcDbObjectId window = BlockNamed(db, L"WINDOW");
  AcDbBlockTableRecord* msp = nullptr;
  ASSERT_EQ(acdbOpenObject(msp, db.modelSpaceId(), AcDb::kForWrite), Acad::eOk);
  auto* ref = new AcDbBlockReference({70, 5, 0}, window);
  AcDbObjectId ref_id;
  ASSERT_EQ(msp->appendAcDbEntity(ref_id, ref), Acad::eOk);
  (void)msp->close();
  ASSERT_EQ(ref->setLayer(L"WINDOWS"), Acad::eOk);
  AcDbBlockTableRecord* def_block = nullptr;
  ASSERT_EQ(acdbOpenObject(def_block, window, AcDb::kForRead), Acad::eOk);
  for (const AcDbObjectId& id : def_block->entityIds()) {
    AcDbAttributeDefinition* def = nullptr;
    if (acdbOpenObject(def, id, AcDb::kForRead) != Acad::eOk) continue;
    auto* att = new AcDbAttribute;
    ASSERT_EQ(att->setAttributeFromBlock(def, ref->blockTransform()), Acad::eOk);
    ASSERT_EQ(ref->appendAttribute(att), Acad::eOk);
    if (std::wstring(att->tagConst()) == L"TYPE") {
      ASSERT_EQ(att->setTextString(L"W-new"), Acad::eOk);
    }
    (void)att->close();
    (void)def->close();
  }
  (void)def_block->close();
  std::string new_handle = ref->handle().asciiText();
  (void)ref->close();
  // A new layer, with the new window on it.
  AcDbLayerTable* layers = nullptr;
  ASSERT_EQ(db.getLayerTable(layers, AcDb::kForWrite), Acad::eOk);
  auto* layer = new AcDbLayerTableRecord;
  ASSERT_EQ(layer->setName(L"GLASS"), Acad::eOk);
  ASSERT_EQ(layers->add(layer), Acad::eOk);
  ASSERT_EQ(layer->setColorIndex(4), Acad::eOk);
  (void)layer->close();
  (void)layers->close();
  AcDbEntity* moved = nullptr;
  ASSERT_EQ(acdbOpenAcDbEntity(moved, ref_id, AcDb::kForWrite), Acad::eOk);
  ASSERT_EQ(moved->setLayer(L"GLASS"), Acad::eOk);
  (void)moved->close();
  ASSERT_TRUE(SaveDxfFile(db, file).ok());
  std::vector<std::string> after = test::Inspect(file.string());
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(after[0], "AUDIT 0");
  auto has = [&](const std::string& line) { return std::find(after.begin(), after.end(), line) != after.end(); };
  EXPECT_TRUE(has("INSERT " + new_handle + " WINDOW 70.0 5.0 0.0 1 1 1 0 GLASS Model"));
  EXPECT_TRUE(has("LAYER GLASS"));
  EXPECT_TRUE(has("ATTRIB " + new_handle + " TYPE W-new"));
  EXPECT_TRUE(has("ATTRIB " + new_handle + " GLAZING double"));
  // The seed moved past every handle written.
  ReadResult back = ReadDxfFile(file);
  ASSERT_TRUE(back.ok());
  EXPECT_GT(back->database->handseed().value(), ref_id.handle().value());
  EXPECT_EQ(AttributesOf(IdOf(*back->database, new_handle)).size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Versions, WriteChanged, ::testing::Values("R12", "R2000", "R2018"));

TEST(WriteDxf, ErasedReferenceIsLeftOutWithItsAttributes) {
  std::string text = sb::test::ReadFile(test::SiteFixture("R2000"));
  ReadResult r = ReadDxf(text);
  ASSERT_TRUE(r.ok());
  std::string h = RefHandle("R2000", "DOOR", 0);
  AcDbEntity* ent = nullptr;
  ASSERT_EQ(acdbOpenAcDbEntity(ent, IdOf(*r->database, h), AcDb::kForWrite), Acad::eOk);
  ASSERT_EQ(ent->erase(), Acad::eOk);
  (void)ent->close();
  sb::test::TempDir dir;
  ASSERT_TRUE(SaveDxfFile(*r->database, dir.path() / "out.dxf").ok());
  auto after = test::Inspect((dir.path() / "out.dxf").string());
  EXPECT_EQ(after[0], "AUDIT 0");
  for (const std::string& line : after) EXPECT_EQ(line.find(" " + h + " "), std::string::npos) << line;
}

TEST(SaveDxfFile, FailureLeavesTheFileAndTheDatabaseAsTheyWere) {
  sb::test::TempDir dir;
  ReadResult r = ReadDxfFile(test::SiteFixture("R2000"));
  ASSERT_TRUE(r.ok());
  sb::Status e = SaveDxfFile(*r->database, dir.path() / "missing" / "plan.dxf");
  ASSERT_FALSE(e.ok());
  EXPECT_NE(e.message().find(L"No such file or directory"), std::wstring::npos) << sb::ToUtf8(e.message());
  // Still saves from its source afterwards.
  ASSERT_TRUE(SaveDxfFile(*r->database, dir.path() / "plan.dxf").ok());
  EXPECT_EQ(sb::test::ReadFile(dir.path() / "plan.dxf"), sb::test::ReadFile(test::SiteFixture("R2000")));
}

}  // namespace
}  // namespace sb::cad::dxf
