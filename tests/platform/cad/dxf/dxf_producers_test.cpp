// Drawings as other programs write them (fixtures/producers, made by hand,
// and the ezdxf fixtures with one producer's habit each): every form that can
// be read only one way opens, comes back byte for byte, and takes an edit
// that lands where a CAD host puts it, in the file's own style. ezdxf reads
// each edited file no worse than the file it came from.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>

#include "cad/dxf/dxf_file.h"
#include "drawing_helpers.h"
#include "fixtures.h"
#include "testsupport/drawing.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_home.h"

namespace sb::cad::dxf {
namespace {

std::filesystem::path Producers() { return sb::test::SourceDir() / "tests/platform/cad/dxf/fixtures/producers"; }

std::set<AuditCode> CodesOf(const AuditReport& report) {
  std::set<AuditCode> codes;
  for (auto* list : {&report.fixed, &report.unfixed})
    for (const AuditFinding& f : *list) codes.insert(f.code);
  return codes;
}

// The edit of every case: a new layer, the door's number changed, and a new
// door on the new layer.
void Edit(AcDbDatabase& db) {
  AcDbLayerTable* layers = nullptr;
  cadtest::Ok(db.getLayerTable(layers, AcDb::kForWrite));
  auto* layer = new AcDbLayerTableRecord;
  cadtest::Ok(layer->setName(L"ADDED"));
  AcDbObjectId layer_id;
  cadtest::Ok(layers->add(layer_id, layer));
  (void)layer->close();
  (void)layers->close();

  AcDbObjectId door = test::BlockNamed(db, L"DOOR");
  AcDbBlockTableRecord* block = nullptr;
  cadtest::Ok(acdbOpenObject(block, door, AcDb::kForRead));
  AcDbObjectIdArray refs;
  cadtest::Ok(block->getBlockReferenceIds(refs));
  (void)block->close();
  ASSERT_EQ(refs.length(), 1);
  AcDbBlockReference* ref = nullptr;
  cadtest::Ok(acdbOpenObject(ref, refs[0], AcDb::kForRead));
  std::vector<AcDbObjectId> atts = ref->attributeIds();
  (void)ref->close();
  ASSERT_EQ(atts.size(), 1u);
  AcDbAttribute* att = nullptr;
  cadtest::Ok(acdbOpenObject(att, atts[0], AcDb::kForWrite));
  cadtest::Ok(att->setTextString(L"D01 (edited)"));
  (void)att->close();

  auto* added = new AcDbBlockReference(AcGePoint3d(9, 4, 0), door);
  cadtest::Ok(added->setLayer(layer_id));
  AcDbObjectId added_id = cadtest::Append(db.modelSpaceId(), added);
  cadtest::Ok(acdbOpenObject(ref, added_id, AcDb::kForWrite));
  auto* number = new AcDbAttribute;
  cadtest::Ok(number->setTag(L"NUMBER"));
  cadtest::Ok(number->setTextString(L"D02"));
  cadtest::Ok(number->setPosition(AcGePoint3d(9, 5, 0)));
  cadtest::Ok(number->setHeight(0.25));
  cadtest::Ok(ref->appendAttribute(number));
  (void)number->close();
  (void)ref->close();
}

// What ezdxf makes of each file: "mode errors" per file, mode "read" when it
// reads it, "recover" when only its recover mode does, "fail" otherwise; and
// the layers and attribute texts it sees.
std::vector<std::string> Ezdxf(const std::vector<std::string>& files) {
  std::vector<std::string> args = {
      (sb::test::SourceDir() / "tests/platform/cad/dxf/fixtures/ezdxf_verdicts.py").string(), "--contents"};
  args.insert(args.end(), files.begin(), files.end());
  sb::test::ProgramResult r = sb::test::RunProgram("/usr/bin/python3", args);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < r.out.size()) {
    std::size_t nl = r.out.find('\n', at);
    lines.push_back(r.out.substr(at, nl - at));
    at = nl == std::string::npos ? r.out.size() : nl + 1;
  }
  return lines;
}

struct Verdict {
  std::string mode;
  int errors = 0;
  std::vector<std::string> seen;  // "LAYER name", "ATTRIB tag text"
};

std::map<std::string, Verdict> Verdicts(const std::vector<std::string>& files) {
  std::map<std::string, Verdict> out;
  Verdict* current = nullptr;
  for (const std::string& line : Ezdxf(files)) {
    std::smatch m;
    if (std::regex_match(line, m, std::regex("FILE (\\S+) (-?\\d+) (.*)"))) {
      current = &out[m[3]];
      current->mode = m[1];
      current->errors = std::stoi(m[2]);
    } else if (current) {
      current->seen.push_back(line);
    }
  }
  return out;
}

TEST(Producers, EveryFormOpensComesBackUnchangedAndTakesAnEdit) {
  struct Case {
    const char* file;
    std::set<AuditCode> findings;
  } cases[] = {
      {"dxflib-header.dxf", {AuditCode::kVariablesOutsideHeader}},
      {"no-header.dxf", {}},
      {"no-eof.dxf", {AuditCode::kEndMarkerMissing}},
      {"no-endsec-before-eof.dxf", {AuditCode::kEndMarkerMissing}},
      {"no-endblk.dxf", {AuditCode::kEndMarkerMissing}},
      {"empty-tables.dxf", {}},
      {"no-layer-table.dxf", {}},
      {"blank-end.dxf", {AuditCode::kEndMarkerMissing}},
      {"lower-case-handles.dxf", {}},
      {"decimal-comma-line.dxf", {}},
  };
  sb::test::TempDir dir;
  std::vector<std::string> files;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::filesystem::path original = Producers() / c.file;
    std::string text = sb::test::ReadFile(original);
    ReadResult r = ReadDxfFile(original);
    ASSERT_TRUE(r.ok()) << r.error().Describe();
    EXPECT_EQ(CodesOf(r->audit), c.findings) << r->audit.Describe();
    std::string out;
    auto written1 = WriteDxf(*r->database);
    ASSERT_TRUE(written1.ok());
    out = std::move(*written1);
    EXPECT_TRUE(out == text) << "not written back as it came";

    Edit(*r->database);
    std::filesystem::path saved = dir.path() / c.file;
    ASSERT_TRUE(SaveDxfFile(*r->database, saved).ok());
    std::string edited = sb::test::ReadFile(saved);
    ReadResult back = ReadDxfFile(saved);
    ASSERT_TRUE(back.ok()) << back.error().Describe();
    EXPECT_EQ(CodesOf(back->audit), c.findings) << back->audit.Describe();
    auto written2 = WriteDxf(*back->database);
    ASSERT_TRUE(written2.ok());
    out = std::move(*written2);
    EXPECT_TRUE(out == edited) << "the edited file is not written back as it came";
    AcDbObjectId added = test::BlockNamed(*back->database, L"DOOR");
    AcDbBlockTableRecord* door = nullptr;
    ASSERT_EQ(acdbOpenObject(door, added, AcDb::kForRead), Acad::eOk);
    AcDbObjectIdArray refs;
    ASSERT_EQ(door->getBlockReferenceIds(refs), Acad::eOk);
    (void)door->close();
    ASSERT_EQ(refs.length(), 2);
    EXPECT_EQ(test::AttributesOf(refs[0])[0].second, L"D01 (edited)");
    EXPECT_EQ(test::AttributesOf(refs[1])[0].second, L"D02");
    EXPECT_EQ(test::LayerOf(refs[1]), L"ADDED");
    files.push_back(original.string());
    files.push_back(saved.string());
  }
  // The file's style in what the save added.
  std::string crlf = sb::test::ReadFile(dir.path() / "blank-end.dxf");
  EXPECT_EQ(std::count(crlf.begin(), crlf.end(), '\n'), std::count(crlf.begin(), crlf.end(), '\r'));
  std::string lower = sb::test::ReadFile(dir.path() / "lower-case-handles.dxf");
  EXPECT_TRUE(std::regex_search(lower, std::regex("\nLAYER\n5\n[0-9a-f]*[a-f][0-9a-f]*\n2\nADDED\n"))) << lower;
  EXPECT_FALSE(std::regex_search(lower, std::regex("\n(5|330)\n[0-9A-F]*[A-F][0-9A-F]*\n")));
  // The table made for the first layer of a drawing without one, with the
  // layer "0" of its entities.
  std::string made = sb::test::ReadFile(dir.path() / "no-layer-table.dxf");
  EXPECT_NE(made.find("0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n2\n0\nLAYER\n"), std::string::npos) << made;

  std::map<std::string, Verdict> verdicts = Verdicts(files);
  for (std::size_t k = 0; k < files.size(); k += 2) {
    const Verdict& before = verdicts[files[k]];
    const Verdict& after = verdicts[files[k + 1]];
    SCOPED_TRACE(files[k]);
    if (before.mode == "fail") continue;  // ezdxf cannot read the producer's form at all
    EXPECT_EQ(after.mode, before.mode);
    EXPECT_LE(after.errors, before.errors);
    auto saw = [](const Verdict& v, const char* line) {
      return std::find(v.seen.begin(), v.seen.end(), line) != v.seen.end();
    };
    EXPECT_TRUE(saw(after, "LAYER ADDED"));
    // The attributes where ezdxf sees them in the original (its recover mode
    // does not in every form).
    if (saw(before, "ATTRIB NUMBER D01")) {
      EXPECT_TRUE(saw(after, "ATTRIB NUMBER D01 (edited)"));
      EXPECT_TRUE(saw(after, "ATTRIB NUMBER D02"));
    }
  }
}

// A reference whose coordinates read as no numbers cannot be placed
// anywhere: the file is refused with the line named. The same commas in a
// line, which the database keeps as it is written, are no reason to refuse
// (the case above).
TEST(Producers, ADecimalCommaWhereTheDatabaseNeedsANumberIsRefusedWithItsLine) {
  ReadResult r = ReadDxfFile(Producers() / "decimal-comma-insert.dxf");
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.error().Describe(),
            "line 112: expected a floating-point number for group code 10 of INSERT, found \"5,0\"");
}

// One producer writes a text style's name where a pointer belongs, another
// a handle that is no number: both are kept as written. The object without a
// readable handle gets one, and the audit says so.
TEST(Producers, NamesInPointerCodesAndHandlesThatAreNoNumbersAreKeptAsWritten) {
  std::string text = sb::test::ReadFile(test::SiteFixture("R2000"));
  const std::string dimstyle = "\nAcDbDimStyleTableRecord\n  2\nStandard\n 70\n0\n";
  std::size_t at = text.find(dimstyle);
  ASSERT_NE(at, std::string::npos);
  text.insert(at + dimstyle.size(), "340\nStandard\n");  // the text style, by name
  std::size_t line = text.find("\nLINE\n  5\n", text.find("ENTITIES"));
  ASSERT_NE(line, std::string::npos);
  std::size_t handle = line + 10;
  text.replace(handle, text.find('\n', handle) - handle, "not-a-handle");
  ReadResult r = ReadDxf(text);
  ASSERT_TRUE(r.ok()) << r.error().Describe();
  EXPECT_EQ(CodesOf(r->audit), std::set<AuditCode>{AuditCode::kMissingHandle}) << r->audit.Describe();
  std::string out;
  auto written3 = WriteDxf(*r->database);
  ASSERT_TRUE(written3.ok());
  out = std::move(*written3);
  EXPECT_TRUE(out == text);
}

// R13 and R14 have R2000's structure without layouts and, as their hosts
// wrote them, without owners in entities: the doors are modelled as in any
// drawing, and what a save adds is written the way those versions have it.
TEST(Producers, R13AndR14DrawingsAreModelledAndWrittenBackInTheirVersion) {
  sb::test::TempDir dir;
  std::vector<std::string> saved_files;
  for (const char* version : {"r13", "r14"}) {
    SCOPED_TRACE(version);
    std::filesystem::path original = Producers() / (std::string(version) + "-doors.dxf");
    std::string text = sb::test::ReadFile(original);
    ReadResult r = ReadDxfFile(original);
    ASSERT_TRUE(r.ok()) << r.error().Describe();
    EXPECT_TRUE(r->audit.empty()) << r->audit.Describe();
    std::string out;
    auto written4 = WriteDxf(*r->database);
    ASSERT_TRUE(written4.ok());
    out = std::move(*written4);
    EXPECT_TRUE(out == text);
    AcDbDatabase& db = *r->database;
    AcDbObjectId d01 = test::IdOf(db, "30"), d02 = test::IdOf(db, "34"), d03 = test::IdOf(db, "38");
    using Atts = std::vector<std::pair<std::wstring, std::wstring>>;
    EXPECT_EQ(test::AttributesOf(d02), (Atts{{L"NUMBER", L"D02"}, {L"WIDTH", L"1.2"}}));
    EXPECT_EQ(test::LayerOf(d01), L"DOORS");
    AcDbEntity* door3 = nullptr;
    ASSERT_EQ(acdbOpenObject(door3, d03, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(door3->ownerId(), db.paperSpaceId());
    (void)door3->close();

    AcDbBlockReference* ref = nullptr;
    ASSERT_EQ(acdbOpenObject(ref, d02, AcDb::kForRead), Acad::eOk);
    AcDbObjectId number = ref->attributeIds()[0];
    (void)ref->close();
    AcDbAttribute* att = nullptr;
    ASSERT_EQ(acdbOpenObject(att, number, AcDb::kForWrite), Acad::eOk);
    ASSERT_EQ(att->setTextString(L"D02 (edited)"), Acad::eOk);
    (void)att->close();
    AcDbObjectId window = cadtest::AddBlock(db, L"WINDOW");
    auto* label = new AcDbText;
    ASSERT_EQ(label->setTextString(L"W"), Acad::eOk);
    cadtest::Append(window, label);
    cadtest::Append(db.modelSpaceId(), new AcDbBlockReference(AcGePoint3d(1, 8, 0), window));

    std::filesystem::path saved = dir.path() / original.filename();
    ASSERT_TRUE(SaveDxfFile(db, saved).ok());
    std::string edited = sb::test::ReadFile(saved);
    EXPECT_NE(edited.find(std::string("$ACADVER\n  1\n") + (version == std::string("r13") ? "AC1012" : "AC1014")),
              std::string::npos);
    std::size_t record = edited.find("\n  2\nWINDOW\n");
    ASSERT_NE(record, std::string::npos);
    EXPECT_EQ(edited.substr(record, 40).find("340"), std::string::npos) << "R13 and R14 block records name no layout";
    ReadResult back = ReadDxfFile(saved);
    ASSERT_TRUE(back.ok()) << back.error().Describe();
    EXPECT_TRUE(back->audit.empty()) << back->audit.Describe();
    EXPECT_EQ(test::AttributesOf(test::IdOf(*back->database, "34")),
              (Atts{{L"NUMBER", L"D02 (edited)"}, {L"WIDTH", L"1.2"}}));
    EXPECT_EQ(test::AttributesOf(test::IdOf(*back->database, "30")), (Atts{{L"NUMBER", L"D01"}, {L"WIDTH", L"0.9"}}));
    saved_files.push_back(saved.string());
  }
  std::map<std::string, Verdict> verdicts = Verdicts(saved_files);
  for (const std::string& f : saved_files) {
    SCOPED_TRACE(f);
    EXPECT_EQ(verdicts[f].mode, "read");
    EXPECT_EQ(verdicts[f].errors, 0);
    const auto& seen = verdicts[f].seen;
    for (const char* line : {"ATTRIB NUMBER D01", "ATTRIB NUMBER D02 (edited)", "ATTRIB NUMBER D03"})
      EXPECT_NE(std::find(seen.begin(), seen.end(), line), seen.end()) << line;
  }
}

// What a save adds goes where the producer's file has no place for it yet,
// as a CAD host makes that place: an ENTITIES section for the first
// reference of a block library, a HEADER for the first header variable of a
// file without one (the layer table of a file without one is in the case
// above).
TEST(Producers, WhatASaveAddsGetsTheSectionTheFileLacks) {
  sb::test::TempDir dir;
  std::vector<std::string> saved_files;

  ReadResult library = ReadDxfFile(Producers() / "blocks-only.dxf");
  ASSERT_TRUE(library.ok()) << library.error().Describe();
  AcDbObjectId door = test::BlockNamed(*library->database, L"DOOR");
  auto* ref = new AcDbBlockReference(AcGePoint3d(3, 1, 0), door);
  AcDbObjectId ref_id = cadtest::Append(library->database->modelSpaceId(), ref);
  AcDbBlockReference* opened = nullptr;
  ASSERT_EQ(acdbOpenObject(opened, ref_id, AcDb::kForWrite), Acad::eOk);
  auto* number = new AcDbAttribute;
  ASSERT_EQ(number->setTag(L"NUMBER"), Acad::eOk);
  ASSERT_EQ(number->setTextString(L"L01"), Acad::eOk);
  ASSERT_EQ(opened->appendAttribute(number), Acad::eOk);
  (void)number->close();
  (void)opened->close();
  std::filesystem::path with_entities = dir.path() / "blocks-only.dxf";
  ASSERT_TRUE(SaveDxfFile(*library->database, with_entities).ok());
  std::string text = sb::test::ReadFile(with_entities);
  std::size_t entities = text.find("0\nSECTION\n2\nENTITIES\n0\nINSERT\n");
  EXPECT_NE(entities, std::string::npos);
  EXPECT_GT(entities, text.find("0\nENDBLK\n"));
  EXPECT_LT(entities, text.find("0\nEOF\n"));
  saved_files.push_back(with_entities.string());

  ReadResult bare = ReadDxfFile(Producers() / "no-header.dxf");
  ASSERT_TRUE(bare.ok()) << bare.error().Describe();
  ASSERT_EQ(bare->database->setHeaderVariable(L"$INSUNITS", AcDbHeaderValue(std::int64_t{4})), Acad::eOk);
  std::filesystem::path with_header = dir.path() / "no-header.dxf";
  ASSERT_TRUE(SaveDxfFile(*bare->database, with_header).ok());
  text = sb::test::ReadFile(with_header);
  EXPECT_EQ(text.find("0\nSECTION\n2\nHEADER\n"), text.find("0\nSECTION\n")) << "the header comes first";
  EXPECT_NE(text.find("9\n$INSUNITS\n70\n4\n"), std::string::npos) << text;
  saved_files.push_back(with_header.string());

  for (const std::string& f : saved_files) {
    ReadResult back = ReadDxfFile(f);
    ASSERT_TRUE(back.ok()) << f << ": " << back.error().Describe();
    EXPECT_TRUE(back->audit.empty()) << back->audit.Describe();
  }
  std::map<std::string, Verdict> verdicts = Verdicts(saved_files);
  EXPECT_EQ(verdicts[saved_files[0]].mode, "read");
  const auto& seen = verdicts[saved_files[0]].seen;
  EXPECT_NE(std::find(seen.begin(), seen.end(), "ATTRIB NUMBER L01"), seen.end());
  EXPECT_EQ(verdicts[saved_files[1]].mode, "read");
  EXPECT_EQ(verdicts[saved_files[1]].errors, 0);
}

}  // namespace
}  // namespace sb::cad::dxf
