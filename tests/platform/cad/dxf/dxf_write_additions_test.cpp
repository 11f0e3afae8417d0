// Writing what the drawing gained or rearranged through the database: new
// block definitions with their attribute definitions and texts, new texts
// and text styles, entities moved to another block, and a text style given
// to an attribute. Each saved file is read back by ezdxf (audited) and by our
// own reader.
#include <gtest/gtest.h>

#include <algorithm>

#include "cad/dxf/dxf_file.h"
#include "drawing_helpers.h"
#include "fixtures.h"
#include "testsupport/drawing.h"
#include "testsupport/temp_home.h"

namespace sb::cad::dxf {
namespace {

using test::AttributesOf;
using test::BlockNamed;
using test::IdOf;
using test::RefHandle;

using cadtest::AddBlock;
using cadtest::Append;
using cadtest::Ok;

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}
bool HasPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

// The drawing's own file, loaded; saved again by Save.
class Additions : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    std::filesystem::copy_file(test::SiteFixture(GetParam()), file());
    ReadResult r = ReadDxfFile(file());
    ASSERT_TRUE(r.ok()) << r.error().Describe();
    db = std::move(r->database);
  }
  std::filesystem::path file() const { return dir.path() / "site.dxf"; }
  // Saves, checks that a second save without a change gives the same bytes
  // (the saved file became the source), and gives ezdxf's view.
  std::vector<std::string> SaveAndInspect(const std::vector<std::string>& options = {}) {
    EXPECT_TRUE(SaveDxfFile(*db, file()).ok());
    std::string saved = sb::test::ReadFile(file());
    EXPECT_TRUE(SaveDxfFile(*db, file()).ok());
    EXPECT_TRUE(sb::test::ReadFile(file()) == saved) << "a save after a save changed the file";
    std::vector<std::string> lines = test::Inspect(file().string(), /*contents=*/true, options);
    EXPECT_FALSE(lines.empty());
    if (!lines.empty()) {
      EXPECT_EQ(lines[0], "AUDIT 0") << (lines.size() > 1 ? lines[1] : "");
    }
    return lines;
  }
  std::unique_ptr<AcDbDatabase> ReadBack() {
    ReadResult r = ReadDxfFile(file());
    if (!r) {
      ADD_FAILURE() << r.error().Describe();
      return nullptr;
    }
    EXPECT_TRUE(r->audit.fixed.empty() && r->audit.unfixed.empty()) << r->audit.Describe();
    return std::move(r->database);
  }

  AcDbObjectId AddStyle(const wchar_t* name) {
    AcDbTextStyleTable* table = nullptr;
    EXPECT_EQ(db->getTextStyleTable(table, AcDb::kForWrite), Acad::eOk);
    auto* style = new AcDbTextStyleTableRecord;
    EXPECT_EQ(style->setName(name), Acad::eOk);
    AcDbObjectId id;
    EXPECT_EQ(table->add(id, style), Acad::eOk);
    (void)style->close();
    (void)table->close();
    return id;
  }

  sb::test::TempDir dir;
  std::unique_ptr<AcDbDatabase> db;
};

TEST_P(Additions, NewBlockWithDefinitionsTextsAndAReferenceIsWritten) {
  AcDbObjectId notes = AddStyle(L"NOTES");
  // A block "TAG" based at (1, 2): a definition, a constant one, a text.
  AcDbObjectId tag_id = AddBlock(*db, L"TAG", {1, 2, 0});
  auto* code = new AcDbAttributeDefinition;
  Ok(code->setTag(L"CODE"));
  Ok(code->setPrompt(L"Code"));
  Ok(code->setTextString(L"X"));
  Ok(code->setPosition({1, 2, 0}));
  Ok(code->setHeight(0.5));
  Append(tag_id, code);
  auto* kind = new AcDbAttributeDefinition;
  Ok(kind->setTag(L"KIND"));
  Ok(kind->setPrompt(L"Kind"));
  Ok(kind->setTextString(L"fixed"));
  Ok(kind->setConstant(true));
  Ok(kind->setPosition({1, 3, 0}));
  Append(tag_id, kind);
  auto* label = new AcDbText;
  Ok(label->setTextString(L"label"));
  Ok(label->setPosition({1, 4, 0}));
  Ok(label->setTextStyle(notes));
  Append(tag_id, label);
  // A reference of it in model space with its attribute, and a text.
  auto* ref = new AcDbBlockReference({100, 50, 0}, tag_id);
  Ok(ref->setRotation(0.5));
  AcDbObjectId ref_id = Append(db->modelSpaceId(), ref);
  AcDbBlockReference* open_ref = nullptr;
  Ok(acdbOpenObject(open_ref, ref_id, AcDb::kForWrite));
  auto* att = new AcDbAttribute;
  Ok(att->setAttributeFromBlock(code, open_ref->blockTransform()));
  Ok(att->setTextString(L"C-1"));
  Ok(open_ref->appendAttribute(att));
  (void)att->close();
  (void)open_ref->close();
  auto* note = new AcDbText;
  Ok(note->setTextString(L"Note \u00E9"));
  Ok(note->setPosition({5, 5, 0}));
  Ok(note->setHeight(2));
  Ok(note->setTextStyle(notes));
  AcDbObjectId note_id = Append(db->modelSpaceId(), note);
  AcDbEntity* ent = nullptr;
  Ok(acdbOpenAcDbEntity(ent, note_id, AcDb::kForWrite));
  Ok(ent->setLayer(L"WALLS"));  // a name, looked up in the entity's drawing
  (void)ent->close();

  std::vector<std::string> lines = SaveAndInspect();
  std::string h = ref_id.handle().asciiText();
  EXPECT_TRUE(Has(lines, "STYLE NOTES"));
  EXPECT_TRUE(Has(lines, "BLOCK TAG 2 1.0 2.0 0.0"));
  EXPECT_TRUE(HasPrefix(lines, "ATTDEF TAG " + code->handle().asciiText() + " CODE 0 Standard Code"));
  EXPECT_TRUE(HasPrefix(lines, "ATTDEF TAG " + kind->handle().asciiText() + " KIND 2 Standard Kind"));
  EXPECT_TRUE(Has(lines, "TEXT TAG " + label->handle().asciiText() + " 0 NOTES label"));
  EXPECT_TRUE(HasPrefix(lines, "INSERT " + h + " TAG 100.0 50.0 0.0 1 1 1 "));
  EXPECT_TRUE(Has(lines, "ATTRIB " + h + " CODE C-1"));
  EXPECT_TRUE(Has(lines, "TEXT Model " + note_id.handle().asciiText() + " WALLS NOTES Note \xC3\xA9"));

  // Our reader sees the block and what it holds.
  auto back = ReadBack();
  AcDbObjectId block = BlockNamed(*back, L"TAG");
  AcDbBlockTableRecord* btr = nullptr;
  ASSERT_EQ(acdbOpenObject(btr, block, AcDb::kForRead), Acad::eOk);
  EXPECT_TRUE(btr->hasAttributeDefinitions());
  EXPECT_TRUE(btr->origin().isEqualTo({1, 2, 0}));
  EXPECT_EQ(btr->entityIds().size(), 3u);
  (void)btr->close();
  EXPECT_EQ(AttributesOf(IdOf(*back, h)), (std::vector<std::pair<std::wstring, std::wstring>>{{L"CODE", L"C-1"}}));
  AcDbAttributeDefinition* def = nullptr;
  ASSERT_EQ(acdbOpenObject(def, IdOf(*back, kind->handle().asciiText()), AcDb::kForRead), Acad::eOk);
  EXPECT_TRUE(def->isConstant());
  EXPECT_STREQ(def->textStringConst(), L"fixed");
  (void)def->close();

  // What the save made is the source of the next save: a change to the new
  // reference and its attribute goes into the records they were saved as,
  // which are not written a second time.
  Ok(acdbOpenObject(open_ref, ref_id, AcDb::kForWrite));
  Ok(open_ref->setPosition({200, 60, 0}));
  (void)open_ref->close();
  AcDbAttribute* open_att = nullptr;
  Ok(acdbOpenObject(open_att, att->objectId(), AcDb::kForWrite));
  Ok(open_att->setTextString(L"C-2"));
  (void)open_att->close();
  lines = SaveAndInspect();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [&](const std::string& l) { return l.rfind("INSERT " + h + " ", 0) == 0; }),
            1);
  EXPECT_TRUE(HasPrefix(lines, "INSERT " + h + " TAG 200.0 60.0 0.0 1 1 1 "));
  EXPECT_TRUE(Has(lines, "ATTRIB " + h + " CODE C-2"));
  EXPECT_FALSE(Has(lines, "ATTRIB " + h + " CODE C-1"));
  EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string("BLOCK TAG 2 1.0 2.0 0.0")), 1);
}

TEST_P(Additions, MovedReferencesAreWrittenWithTheirAttributesAtTheirNewOwner) {
  const std::string v = GetParam();
  std::string door = RefHandle(v, "DOOR", 0), window = RefHandle(v, "WINDOW", 1);
  std::vector<std::string> before = test::Inspect(file().string());
  // The first door into the door set; the mirrored window onto the layout.
  AcDbBlockTableRecord* set = nullptr;
  Ok(acdbOpenObject(set, BlockNamed(*db, L"DOORSET"), AcDb::kForWrite));
  AcDbObjectIdArray ids;
  ids.append(IdOf(*db, door));
  Ok(set->assumeOwnershipOf(ids));
  (void)set->close();
  AcDbBlockTableRecord* paper = nullptr;
  Ok(acdbOpenObject(paper, db->paperSpaceId(), AcDb::kForWrite));
  ids = {};
  ids.append(IdOf(*db, window));
  Ok(paper->assumeOwnershipOf(ids));
  (void)paper->close();
  // And a change on the moved door, written with the move.
  AcDbBlockReference* ref = nullptr;
  Ok(acdbOpenObject(ref, IdOf(*db, door), AcDb::kForWrite));
  Ok(ref->setPosition({6, 0, 0}));
  (void)ref->close();

  std::vector<std::string> lines = SaveAndInspect();
  // ezdxf sees each where it went, with the same attributes, and nowhere else.
  auto moved = [&](const std::string& handle, const std::string& space) {
    std::vector<std::string> was, now;
    for (const std::string& l : before)
      if (l.rfind("INSERT " + handle + " ", 0) == 0 || l.rfind("ATTRIB " + handle + " ", 0) == 0) was.push_back(l);
    for (const std::string& l : lines)
      if (l.rfind("INSERT " + handle + " ", 0) == 0 || l.rfind("ATTRIB " + handle + " ", 0) == 0) now.push_back(l);
    ASSERT_FALSE(was.empty());
    ASSERT_EQ(now.size(), was.size());
    EXPECT_EQ(now[0].substr(now[0].rfind(' ') + 1), space) << now[0];
    for (std::size_t k = 1; k < was.size(); ++k) EXPECT_EQ(now[k], was[k]);
  };
  moved(door, "DOORSET");
  moved(window, "Layout1");
  EXPECT_TRUE(HasPrefix(lines, "INSERT " + door + " DOOR 6.0 0.0 0.0 "));

  auto back = ReadBack();
  EXPECT_EQ(IdOf(*back, door).objectClass(), AcDbBlockReference::desc());
  AcDbObject* obj = nullptr;
  ASSERT_EQ(acdbOpenAcDbObject(obj, IdOf(*back, door), AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(obj->ownerId(), BlockNamed(*back, L"DOORSET"));
  (void)obj->close();
  ASSERT_EQ(acdbOpenAcDbObject(obj, IdOf(*back, window), AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(obj->ownerId(), back->paperSpaceId());
  (void)obj->close();
  EXPECT_EQ(AttributesOf(IdOf(*back, door)).size(), 2u);
}

TEST_P(Additions, TextStylesAreBoundAndAChangedOneIsWritten) {
  const std::string v = GetParam();
  std::string door = RefHandle(v, "DOOR", 0);
  AcDbObjectId standard;
  AcDbTextStyleTable* styles = nullptr;
  Ok(db->getTextStyleTable(styles, AcDb::kForRead));
  Ok(styles->getAt(L"Standard", standard));
  (void)styles->close();
  AcDbObjectId notes = AddStyle(L"NOTES");
  AcDbBlockReference* ref = nullptr;
  Ok(acdbOpenObject(ref, IdOf(*db, door), AcDb::kForRead));
  for (const AcDbObjectId& id : ref->attributeIds()) {
    AcDbAttribute* att = nullptr;
    Ok(ref->openAttribute(att, id, AcDb::kForWrite));
    EXPECT_EQ(att->textStyle(), standard) << "the style the file names is the database's record";
    if (std::wstring(att->tagConst()) == L"WIDTH") Ok(att->setTextStyle(notes));
    (void)att->close();
  }
  (void)ref->close();
  std::vector<std::string> lines = SaveAndInspect();
  EXPECT_TRUE(Has(lines, "STYLEOF " + door + " WIDTH NOTES"));
  EXPECT_TRUE(Has(lines, "STYLEOF " + door + " NUMBER Standard"));
}

TEST_P(Additions, ChangedAndRenamedTableRecordsAndNewHeaderVariablesAreWritten) {
  const std::string v = GetParam();
  std::string title = RefHandle(v, "TITLE", 0), window = RefHandle(v, "WINDOW", 0);
  // The layer command's changes: off, locked, another colour.
  AcDbLayerTableRecord* layer = nullptr;
  AcDbLayerTable* layers = nullptr;
  Ok(db->getLayerTable(layers, AcDb::kForRead));
  Ok(layers->getAt(L"DOORS", layer, AcDb::kForWrite));
  Ok(layer->setIsOff(true));
  Ok(layer->setIsLocked(true));
  Ok(layer->setColorIndex(3));
  (void)layer->close();
  // Renames: a layer that references use, and a block they name.
  Ok(layers->getAt(L"WINDOWS", layer, AcDb::kForWrite));
  Ok(layer->setName(L"GLAZING"));
  (void)layer->close();
  (void)layers->close();
  AcDbBlockTableRecord* block = nullptr;
  Ok(acdbOpenObject(block, BlockNamed(*db, L"TITLE"), AcDb::kForWrite));
  Ok(block->setName(L"FRAME"));
  Ok(block->setOrigin({5, 5, 0}));
  (void)block->close();
  // A header variable the file does not state.
  Ok(db->setHeaderVariable(L"$PROJECTNAME", std::wstring(L"Harbour")));

  std::vector<std::string> lines = SaveAndInspect({"--header", "$PROJECTNAME"});
  EXPECT_TRUE(Has(lines, "LAYERSTATE DOORS 0 1 0 3"));
  EXPECT_TRUE(Has(lines, "LAYER GLAZING"));
  EXPECT_FALSE(Has(lines, "LAYER WINDOWS"));
  EXPECT_TRUE(HasPrefix(lines, "INSERT " + title + " FRAME 10.0 10.0 "));
  EXPECT_TRUE(HasPrefix(lines, "BLOCK FRAME 2 5.0 5.0 0.0"));
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
    return l.rfind("INSERT " + window + " WINDOW ", 0) == 0 && l.find(" GLAZING Model") != std::string::npos;
  }));
  if (v != "R12") {  // ezdxf does not report this variable of an R12 file
    EXPECT_TRUE(Has(lines, "HEADER $PROJECTNAME Harbour"));
  }

  auto back = ReadBack();
  EXPECT_FALSE(BlockNamed(*back, L"FRAME").isNull());
  EXPECT_EQ(test::LayerOf(IdOf(*back, window)), L"GLAZING");
  AcDbHeaderValue project;
  Ok(back->getHeaderVariable(L"$PROJECTNAME", project));
  EXPECT_EQ(std::get<std::wstring>(project), L"Harbour");
}

// An object of the OBJECTS section given another owner keeps its place
// (that section's order means nothing) and states its new owner.
TEST_P(Additions, AnObjectGivenAnotherOwnerStatesIt) {
  if (GetParam() == "R12") GTEST_SKIP() << "R12 has no objects section";
  std::vector<AcDbObjectId> dictionaries;
  for (const AcDbObjectId& id : db->objectIds()) {
    AcDbOpaqueObject* obj = nullptr;
    if (acdbOpenObject(obj, id, AcDb::kForRead) != Acad::eOk) continue;
    if (obj->dxfClassName() == L"DICTIONARY") dictionaries.push_back(id);
    (void)obj->close();
  }
  ASSERT_GE(dictionaries.size(), 3u);
  AcDbObject* moved = nullptr;
  Ok(acdbOpenAcDbObject(moved, dictionaries[2], AcDb::kForWrite));
  AcDbObjectId was = moved->ownerId();
  ASSERT_NE(was, dictionaries[1]);
  Ok(moved->setOwnerId(dictionaries[1]));
  (void)moved->close();
  std::string h = dictionaries[2].handle().asciiText();
  std::vector<std::string> lines = SaveAndInspect({"--owner", h});
  auto owner = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("OWNER ", 0) == 0; });
  ASSERT_NE(owner, lines.end());
  EXPECT_EQ(*owner, "OWNER " + h + " " + dictionaries[1].handle().asciiText()) << "was " << was.handle().asciiText();
  auto back = ReadBack();
  AcDbObject* obj = nullptr;
  Ok(acdbOpenAcDbObject(obj, IdOf(*back, h), AcDb::kForRead));
  EXPECT_EQ(obj->ownerId().handle(), dictionaries[1].handle());
  (void)obj->close();
}

// A value is one line of the file: a text with line breaks (a spreadsheet
// cell may hold them) must not become tags of the drawing.
TEST_P(Additions, LineBreaksInATextStayInItsValue) {
  std::string door = RefHandle(GetParam(), "DOOR", 0);
  const wchar_t* text = L"D1\n  0\nLINE\r\nX";
  AcDbBlockReference* ref = nullptr;
  Ok(acdbOpenObject(ref, IdOf(*db, door), AcDb::kForRead));
  AcDbAttribute* att = nullptr;
  Ok(ref->openAttribute(att, ref->attributeIds().front(), AcDb::kForWrite));
  Ok(att->setTextString(text));
  (void)att->close();
  (void)ref->close();
  std::vector<std::string> lines = SaveAndInspect();
  EXPECT_FALSE(HasPrefix(lines, "LINE")) << "no entity came out of the text";
  auto back = ReadBack();
  EXPECT_EQ(AttributesOf(IdOf(*back, door)).front().second, text);
}

INSTANTIATE_TEST_SUITE_P(Versions, Additions, ::testing::Values("R12", "R2000", "R2018"));

}  // namespace
}  // namespace sb::cad::dxf
