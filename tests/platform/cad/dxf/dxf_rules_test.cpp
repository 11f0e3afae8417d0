// Drawings that read as DXF but break the database's rules load as far as
// they can, with numbered findings, and are written back as they came; old
// R12 files without handles get the same handles at every load; texts go
// through the drawing's code page.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>

#include "cad/dxf/dxf_file.h"
#include "cad/dxf/structure.h"
#include "drawing_helpers.h"
#include "fixtures.h"
#include "testsupport/temp_home.h"

namespace sb::cad::dxf {
namespace {

using test::AttributesOf;
using test::IdOf;

using test::RefHandle;

// Replaces the first `from` found at or after `after` (itself found first).
std::string Replace(std::string text, const std::string& after, const std::string& from, const std::string& to) {
  // The search for `from` starts at the first character of `after`, not behind it, so `from` may
  // be part of the anchor itself: with the anchor "INSERT\n  5\n<handle>\n" the pair "
  // 5\n<handle>\n" is replaced inside it. An empty `after` searches from the start. If either
  // string is not found, the expectation fails and the text comes back unchanged.
  std::size_t start = after.empty() ? 0 : text.find(after);
  EXPECT_NE(start, std::string::npos) << after;
  std::size_t at = text.find(from, start);
  EXPECT_NE(at, std::string::npos) << from;
  if (start != std::string::npos && at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(Audit, RuleBreakingDrawingsLoadWithNumberedFindingsAndWriteBackAsTheyCame) {
  const std::string base = sb::test::ReadFile(test::SiteFixture("R2000"));
  // The anchors join the record type, group 5 and the handle, so a replacement starts from one
  // certain reference and not from the first INSERT of the file. They rely on the fixture stating
  // the handle right after the record type.
  const std::string door2 = "INSERT\n  5\n" + RefHandle("R2000", "DOOR", 1) + "\n";
  const std::string xplan = "INSERT\n  5\n" + RefHandle("R2000", "XPLAN", 0) + "\n";
  const std::string window1 = "INSERT\n  5\n" + RefHandle("R2000", "WINDOW", 0) + "\n";
  const std::string line = "ENTITIES\n  0\nLINE\n";
  // An attribute of a reference, copied with a fresh handle to the start of
  // the entities, where no reference precedes it.
  std::size_t att_begin = base.find("  0\nATTRIB\n", base.find("ENTITIES\n"));
  // The record runs up to the next "  0\n". The search for that starts 4 characters in, the length
  // of the record's own "  0\n"; started at att_begin it would find that one and give an empty
  // record.
  std::string attrib = base.substr(att_begin, base.find("  0\n", att_begin + 4) - att_begin);
  // The copy needs a handle of its own, or it would also be a duplicate of the original. In
  // "$1FFF0" the group number ends at the 1, because F is no digit, so the result is the first
  // group followed by FFF0.
  attrib = std::regex_replace(attrib, std::regex("^(  0\nATTRIB\n  5\n)[0-9A-F]+\n"), "$1FFF0\n");
  // The first line of the entities names an owner that does not exist.
  std::string orphan = std::regex_replace(base, std::regex("(ENTITIES\n  0\nLINE\n  5\n[0-9A-F]+\n330\n)[0-9A-F]+\n"),
                                          "$1FFFFF\n", std::regex_constants::format_first_only);
  // `fixed` says which of the report's two lists must hold the code: findings the reader repaired
  // in the database, or findings it left as they are. A finding that lands in the other list fails
  // the case.
  struct Case {
    const char* name;
    std::string text;
    AuditCode code;
    bool fixed;
  } cases[] = {
      {"handle used twice", Replace(base, window1, "  5\n" + RefHandle("R2000", "WINDOW", 0) + "\n",
                                    "  5\n" + RefHandle("R2000", "DOOR", 1) + "\n"),
       AuditCode::kDuplicateHandle, true},
      {"missing block", Replace(base, xplan, "  2\nXPLAN\n", "  2\nNOPE\n"), AuditCode::kBlockNotFound, false},
      {"owner that does not exist", orphan, AuditCode::kOwnerNotFound, true},
      {"missing layer", Replace(base, line, "  8\nWALLS\n", "  8\nNO_SUCH_LAYER\n"), AuditCode::kLayerNotFound,
       false},
      {"zero scale", Replace(base, door2, " 41\n1.5\n", " 41\n0.0\n"), AuditCode::kZeroScale, false},
      {"attribute outside any reference", Replace(base, "ENTITIES\n", "ENTITIES\n", "ENTITIES\n" + attrib),
       AuditCode::kStrayAttribute, false},
  };
  for (const Case& c : cases) {
    // A replacement that found nothing leaves the fixture as it was, and the case would then test
    // a drawing without the broken rule.
    ASSERT_NE(c.text, base) << c.name;
    ReadResult r = ReadDxf(c.text);
    ASSERT_TRUE(r.ok()) << c.name << ": " << r.error().Describe();
    const auto& list = c.fixed ? r->audit.fixed : r->audit.unfixed;
    EXPECT_TRUE(std::any_of(list.begin(), list.end(), [&](const AuditFinding& f) { return f.code == c.code; }))
        << c.name << ":\n" << r->audit.Describe();
    // This covers the whole chosen list, not just the expected finding: each entry must name a
    // line of the text, and 0 is not accepted as one.
    for (const AuditFinding& f : list) EXPECT_GT(f.line, 0u) << c.name;
    std::string out;
    auto written1 = WriteDxf(*r->database);
    ASSERT_TRUE(written1.ok());
    out = std::move(*written1);
    // A handle the reader had to change is the one thing written otherwise.
    if (c.code != AuditCode::kDuplicateHandle) {
      // The missing owner is in the fixed list, yet it too must be written with the FFFFF it came
      // with: that repair lives in the database and does not reach the text. Comparing inside
      // EXPECT_TRUE keeps a failure from printing two whole drawings.
      EXPECT_TRUE(out == c.text) << c.name << ": not written back as it came";
    }
  }
}

// The reader gives a handle used twice, or a missing one, a new handle; the
// save writes it, so that the next load finds the object under the same
// handle (a workbook's rows name references by their handles), and that
// load has nothing left to repair.
TEST(Audit, HandlesTheReaderChangedAreSavedSoTheNextLoadKeepsThem) {
  const std::string base = sb::test::ReadFile(test::SiteFixture("R2000"));
  const std::string window = RefHandle("R2000", "WINDOW", 0), door = RefHandle("R2000", "DOOR", 1);
  const std::string window1 = "INSERT\n  5\n" + window + "\n";
  // The first case gives the window the second door's handle, so two references state the same
  // one. The second replaces the group code and its value with nothing, so the window states no
  // handle at all while the rest of its record stays intact.
  struct Case {
    const char* name;
    std::string text;
    AuditCode code;
  } cases[] = {
      {"handle used twice", Replace(base, window1, "  5\n" + window + "\n", "  5\n" + door + "\n"),
       AuditCode::kDuplicateHandle},
      {"handle missing", Replace(base, window1, "  5\n" + window + "\n", ""), AuditCode::kMissingHandle},
  };
  for (const Case& c : cases) {
    ReadResult first = ReadDxf(c.text);
    ASSERT_TRUE(first.ok()) << c.name;
    // Without this check the test could pass for nothing: if the first load had not noticed the
    // bad handle, its absence from the second load's findings would prove little.
    ASSERT_TRUE(first->audit.Has(c.code)) << c.name << ":\n" << first->audit.Describe();
    auto written_saved = WriteDxf(*first->database);
    ASSERT_TRUE(written_saved.ok()) << c.name;
    std::string saved = std::move(*written_saved);
    ASSERT_NE(saved, c.text) << c.name;
    ReadResult second = ReadDxf(saved);
    ASSERT_TRUE(second.ok()) << c.name;
    EXPECT_FALSE(second->audit.Has(AuditCode::kDuplicateHandle) || second->audit.Has(AuditCode::kMissingHandle))
        << c.name << ":\n" << second->audit.Describe();
    // Every object has the handle it had after the first load.
    for (const AcDbObjectId& id : first->database->objectIds()) {
      AcDbObjectId again;
      // The `false` asks that no id be created for an unknown handle, so an object lost in the
      // save shows up as an error here instead of as a fresh, empty id.
      EXPECT_EQ(second->database->getAcDbObjectId(again, false, id.handle()), Acad::eOk)
          << c.name << ": " << id.handle().asciiText();
      // Finding the handle is not enough, since another object could have taken it; the class must
      // match too.
      EXPECT_EQ(again.objectClass(), id.objectClass()) << c.name << ": " << id.handle().asciiText();
    }
    auto written_again = WriteDxf(*second->database);
    ASSERT_TRUE(written_again.ok()) << c.name;
    std::string again = std::move(*written_again);
    EXPECT_TRUE(again == saved) << c.name << ": the second save changed more";
  }
  // Handle 0, which no object has, in an R12 file: repaired as any, and said.
  const std::string r12 = sb::test::ReadFile(test::SiteFixture("R12"));
  const std::string handle = RefHandle("R12", "WINDOW", 0);
  ReadResult zero = ReadDxf(Replace(r12, "INSERT\n  5\n" + handle + "\n", "  5\n" + handle + "\n", "  5\n0\n"));
  ASSERT_TRUE(zero.ok());
  // A stated handle of 0 is reported under the same code as a handle that is absent. The save must
  // then write a real one, which the second load below proves by no longer reporting it.
  EXPECT_TRUE(zero->audit.Has(AuditCode::kMissingHandle)) << zero->audit.Describe();
  auto written_zero = WriteDxf(*zero->database);
  ASSERT_TRUE(written_zero.ok());
  ReadResult again = ReadDxf(*written_zero);
  ASSERT_TRUE(again.ok());
  EXPECT_FALSE(again->audit.Has(AuditCode::kMissingHandle)) << again->audit.Describe();
}

// Blocks that nest without end, a layout's block inserted, and a reference
// that says attributes follow when none do: each a finding of its own (the
// drawing still reads and writes back as it came).
std::string Insert(const std::string& block, const std::string& extra = "") {
  return "0\nINSERT\n8\n0\n" + extra + "2\n" + block + "\n10\n0\n20\n0\n30\n0\n";
}

// Each block holds a reference of the block named beside it ("" for a line).
std::string Blocks(const std::vector<std::pair<std::string, std::string>>& blocks) {
  std::string out = "0\nSECTION\n2\nBLOCKS\n";
  for (const auto& [block, inserted] : blocks)
    out += "0\nBLOCK\n8\n0\n2\n" + block + "\n70\n0\n10\n0\n20\n0\n30\n0\n" +
           (inserted.empty() ? "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n1\n" : Insert(inserted)) +
           "0\nENDBLK\n8\n0\n";
  // This closes the section but not the file. Entities writes the EOF, so the result of Blocks
  // goes in front of the result of Entities.
  return out + "0\nENDSEC\n";
}

std::string Entities(const std::string& records) {
  return "0\nSECTION\n2\nENTITIES\n" + records + "0\nENDSEC\n0\nEOF\n";
}

// Every finding of reading a text and of an audit of what it read.
std::vector<AuditFinding> Findings(const ReadResult& r) {
  // Callers ask for the findings before they assert that the read succeeded, so a failed read must
  // give an empty list here rather than reach for a database that does not exist.
  if (!r) return {};
  // The two lists are joined without removing duplicates. A problem reported both while reading
  // and by the audit of the database would therefore be counted twice, which the test below does
  // not accept.
  std::vector<AuditFinding> all = AuditDatabase(*r->database).unfixed;
  all.insert(all.end(), r->audit.unfixed.begin(), r->audit.unfixed.end());
  return all;
}

TEST(Audit, BlocksThatInsertThemselvesLayoutBlocksInsertedAndAttributesThatDoNotFollow) {
  std::vector<std::pair<std::string, std::string>> chain;
  // Each block inserts the next one, and the remainder closes the ring: C48 inserts C49, and C49
  // inserts C(50 % 50) = C0. With A added there are 51 blocks, but the message must say 50,
  // because A is not on the cycle.
  for (int i = 0; i < 50; ++i) chain.emplace_back("C" + std::to_string(i), "C" + std::to_string((i + 1) % 50));
  chain.emplace_back("A", "C0");  // leads into the cycle without being part of it
  // `message` is a part that the finding's message must contain, so a case can check the order of
  // the names or the count without repeating the full sentence.
  struct Case {
    const char* name;
    std::string text;
    AuditCode code;
    std::string message;
  } cases[] = {
      {"a block that inserts itself", Blocks({{"A", "A"}}) + Entities(Insert("A")), AuditCode::kBlockCycle,
       "block A inserts itself"},
      {"two blocks that insert each other", Blocks({{"A", "B"}, {"B", "A"}}) + Entities(Insert("A")),
       AuditCode::kBlockCycle, "blocks insert each other in a cycle, A -> B -> A"},
      {"a cycle of fifty blocks", Blocks(chain) + Entities(Insert("A")), AuditCode::kBlockCycle, "(50 blocks)"},
      {"model space inserted into itself", Entities(Insert("*Model_Space")), AuditCode::kLayoutBlockInserted,
       "inserts the layout block *Model_Space into itself"},
      {"attributes follow, and none do", Blocks({{"A", ""}}) + Entities(Insert("A", "66\n1\n") + "0\nSEQEND\n8\n0\n"),
       AuditCode::kAttribsFollowWithout, "attributes follow (66 = 1) but none do"},
      {"attributes follow, and the file ends them at once",
       Blocks({{"A", ""}}) + Entities(Insert("A", "66\n1\n")), AuditCode::kAttribsFollowWithout,
       "attributes follow (66 = 1) but none do"},
  };
  for (const Case& c : cases) {
    ReadResult r = ReadDxf(c.text);
    std::vector<AuditFinding> all = Findings(r);
    ASSERT_TRUE(r.ok()) << c.name << ": " << r.error().Describe();
    AuditReport shown{{}, all};
    // Exactly one finding is wanted. A cycle of fifty blocks must not be reported once for each
    // block on it, nor once more for A, which merely leads there.
    EXPECT_EQ(std::count_if(all.begin(), all.end(),
                            [&](const AuditFinding& f) {
                              return f.code == c.code && f.message.find(c.message) != std::string::npos;
                            }),
              1)
        << c.name << ":\n" << shown.Describe();
    std::string out;
    auto written1 = WriteDxf(*r->database);
    ASSERT_TRUE(written1.ok()) << c.name;
    out = std::move(*written1);
    EXPECT_TRUE(out == c.text) << c.name << ": not written back as it came";
  }
  // Blocks nested without a way back are no finding.
  ReadResult r = ReadDxf(Blocks({{"A", ""}, {"B", "A"}, {"C", "B"}}) + Entities(Insert("C")));
  std::vector<AuditFinding> none = Findings(r);
  ASSERT_TRUE(r.ok());
  AuditReport shown{{}, none};
  EXPECT_FALSE(shown.Has(AuditCode::kBlockCycle) || shown.Has(AuditCode::kLayoutBlockInserted)) << shown.Describe();
}

// A file whose last line lacks its line ending (and which has no EOF) gets
// what it gained on lines of their own, so that what is written reads again
// (a drawing the reader's fuzz target found).
TEST(Audit, WhatADrawingGainsAfterALastLineWithoutItsEndingStartsALine) {
  const std::string text =
      sb::test::ReadFile(sb::test::SourceDir() / "platform/cad/dxf/fuzz/corpus/last-line-without-ending.dxf");
  // Guards the test data: if the corpus file ever gained a final line ending, the rest would still
  // pass but no longer test the case.
  ASSERT_NE(text.back(), '\n');
  ReadResult r = ReadDxf(text);
  ASSERT_TRUE(r.ok()) << r.error().Describe();
  AcDbDatabase& db = *r->database;
  AcDbLayerTable* layers = nullptr;
  ASSERT_EQ(db.getLayerTable(layers, AcDb::kForWrite), Acad::eOk);
  auto* layer = new AcDbLayerTableRecord;
  ASSERT_EQ(layer->setName(L"NEW"), Acad::eOk);
  // Once added, the record belongs to the database; it is closed and not deleted. The name is set
  // before, because the table files its records by name.
  ASSERT_EQ(layers->add(layer), Acad::eOk);
  (void)layer->close();
  (void)layers->close();
  AcDbBlockTable* blocks = nullptr;
  ASSERT_EQ(db.getBlockTable(blocks, AcDb::kForWrite), Acad::eOk);
  auto* block = new AcDbBlockTableRecord;
  ASSERT_EQ(block->setName(L"NEW"), Acad::eOk);
  ASSERT_EQ(blocks->add(block), Acad::eOk);
  (void)block->close();
  (void)blocks->close();
  auto out = WriteDxf(db);
  ASSERT_TRUE(out.ok());
  ReadResult again = ReadDxf(*out);
  ASSERT_TRUE(again.ok()) << again.error().Describe();
  EXPECT_FALSE(test::BlockNamed(*again->database, L"NEW").isNull());
}

// The R12 fixture as old programs wrote it: no handles at all.
std::string WithoutHandles(const std::string& text) {
  std::string out = Replace(text, "$HANDLING", " 70\n1\n", " 70\n0\n");
  // Handles are removed from the tables onward. The header must stay out of it, because it can
  // hold a group 5 that is no object's handle, such as the value of $HANDSEED.
  std::size_t tables = out.find("TABLES\n");
  std::string head = out.substr(0, tables), body = out.substr(tables);
  // The match includes the line ending before the pair, so that the code is matched as a whole
  // line, and one line ending is put back: "\n  5\n2A\n  8\n" becomes "\n  8\n". Group 105 is
  // there because dimension styles state their handle under it.
  body = std::regex_replace(body, std::regex("\n(  5|105)\n[0-9A-F]+\n"), "\n");
  return head + body;
}

// Odd drawings the fuzz target found: each reads, writes back as it came,
// and once it gained a layer, a block with a text and a reference of it,
// writes a drawing that reads again and holds them.
TEST(Audit, OddDrawingsWriteBackAndStillWriteWhatTheyGain) {
  const std::string entities = "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n1\n0\nENDSEC\n";
  // The NUL has to be joined on as a std::string of one character. Inside a plain literal it would
  // end the text at that point when the literal is converted to a std::string.
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"no blocks section, so no model space block", entities + "0\nEOF\n"},
      {"a seed stated with a real's group code",
       "0\nSECTION\n2\nHEADER\n9\n$HANDSEED\n40\n1.0\n0\nENDSEC\n" + entities + "0\nEOF\n"},
      {"a block name with a NUL in it",
       "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nA" + std::string(1, '\0') +
           "B\n70\n0\n10\n0\n20\n0\n30\n0\n0\nENDBLK\n8\n0\n0\nENDSEC\n" + entities + "0\nEOF\n"},
      {"a block named as an anonymous block's prefix alone",
       "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\n*U\n70\n1\n10\n0\n20\n0\n30\n0\n0\nENDBLK\n8\n0\n0\nENDSEC\n"
       "0\nSECTION\n2\nENTITIES\n0\nINSERT\n8\n0\n2\n*U\n10\n0\n20\n0\n0\nENDSEC\n0\nEOF\n"},
      {"an alignment the format does not define",
       "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nA\n70\n2\n10\n0\n20\n0\n30\n0\n0\nATTDEF\n8\n0\n10\n0\n20\n0\n"
       "40\n1\n1\nx\n3\nP\n2\nT\n70\n0\n72\n65\n74\n9\n0\nENDBLK\n8\n0\n0\nENDSEC\n" + entities + "0\nEOF\n"},
  };
  for (const Case& c : cases) {
    ReadResult r = ReadDxf(c.text);
    ASSERT_TRUE(r.ok()) << c.name << ": " << r.error().Describe();
    AcDbDatabase& db = *r->database;
    std::string out;
    // This write must come before the additions below: the drawing can be compared with its source
    // just as long as nothing in it has changed.
    auto written2 = WriteDxf(db);
    ASSERT_TRUE(written2.ok()) << c.name;
    out = std::move(*written2);
    EXPECT_TRUE(out == c.text) << c.name << ": not written back as it came";

    AcDbBlockTable* blocks = nullptr;
    ASSERT_EQ(db.getBlockTable(blocks, AcDb::kForWrite), Acad::eOk) << c.name;
    auto* block = new AcDbBlockTableRecord;
    ASSERT_EQ(block->setName(L"NEW"), Acad::eOk);
    // The id is kept because the pointer must not be used after close, while the reference created
    // further down still has to name this block.
    AcDbObjectId block_id;
    ASSERT_EQ(blocks->add(block_id, block), Acad::eOk) << c.name;
    auto* text = new AcDbText;
    ASSERT_EQ(text->setTextString(L"t"), Acad::eOk);
    ASSERT_EQ(block->appendAcDbEntity(text), Acad::eOk);
    (void)text->close();
    (void)block->close();
    (void)blocks->close();
    // The model space must open for writing even in the case whose file has no blocks section and
    // so never defines it.
    AcDbBlockTableRecord* model = nullptr;
    ASSERT_EQ(acdbOpenObject(model, db.modelSpaceId(), AcDb::kForWrite), Acad::eOk) << c.name;
    auto* ref = new AcDbBlockReference({1, 2, 0}, block_id);
    AcDbObjectId ref_id;
    ASSERT_EQ(model->appendAcDbEntity(ref_id, ref), Acad::eOk);
    (void)ref->close();
    (void)model->close();
    auto written3 = WriteDxf(db);
    ASSERT_TRUE(written3.ok()) << c.name;
    out = std::move(*written3);
    ReadResult again = ReadDxf(out);
    ASSERT_TRUE(again.ok()) << c.name << ": " << again.error().Describe() << "\n" << out;
    EXPECT_FALSE(test::BlockNamed(*again->database, L"NEW").isNull()) << c.name;
    // An object id belongs to its own database, so the reference is looked up in the second one by
    // its handle, which the save has to keep.
    EXPECT_EQ(IdOf(*again->database, ref_id.handle().asciiText()).objectClass(), AcDbBlockReference::desc()) << c.name;
  }
}

TEST(Handles, FileWithoutHandlesGetsTheSameHandlesEveryTimeAndKeepsThemOnceChanged) {
  std::string text = WithoutHandles(sb::test::ReadFile(test::SiteFixture("R12")));
  // Proves that the handles are really gone. With some left over, equal handles at both loads
  // could simply come from the file.
  ASSERT_FALSE(std::regex_search(text.substr(text.find("TABLES\n")), std::regex("\n(  5|105)\n[0-9A-F]+\n")));
  // The handles are collected in the order of the entities, so comparing two of these lists checks
  // the order as well as the values.
  auto handles_of_model_space = [](AcDbDatabase& db) {
    std::vector<std::string> out;
    AcDbBlockTableRecord* msp = nullptr;
    EXPECT_EQ(acdbOpenObject(msp, db.modelSpaceId(), AcDb::kForRead), Acad::eOk);
    for (const AcDbObjectId& id : msp->entityIds()) out.push_back(id.handle().asciiText());
    (void)msp->close();
    return out;
  };
  ReadResult first = ReadDxf(text), second = ReadDxf(text);
  ASSERT_TRUE(first.ok() && second.ok());
  // A file with no handles at all is not a damaged one: the handles given out are no finding,
  // unlike the single missing handle in the audit tests above.
  EXPECT_TRUE(first->audit.empty()) << first->audit.Describe();
  auto handles = handles_of_model_space(*first->database);
  // Two empty lists would be equal as well, so the comparison needs a drawing that really has
  // entities.
  ASSERT_GE(handles.size(), 8u);
  EXPECT_EQ(handles, handles_of_model_space(*second->database));
  std::string out;
  auto written4 = WriteDxf(*first->database);
  ASSERT_TRUE(written4.ok());
  out = std::move(*written4);
  EXPECT_TRUE(out == text) << "unchanged: written as it came";

  // Change one attribute: now written with all its handles.
  AcDbObjectId door;
  {
    AcDbBlockTableRecord* msp = nullptr;
    ASSERT_EQ(acdbOpenObject(msp, first->database->modelSpaceId(), AcDb::kForRead), Acad::eOk);
    for (const AcDbObjectId& id : msp->entityIds())
      if (door.isNull() && id.objectClass() == AcDbBlockReference::desc()) door = id;
    (void)msp->close();
  }
  AcDbBlockReference* ref = nullptr;
  ASSERT_EQ(acdbOpenObject(ref, door, AcDb::kForRead), Acad::eOk);
  AcDbAttribute* att = nullptr;
  // The reference is open for reading and just the attribute for writing, so the change is made to
  // the attribute alone. The first attribute must be the one tagged NUMBER, as the ATTRIB line
  // expected below names that tag.
  ASSERT_EQ(ref->openAttribute(att, ref->attributeIds().front(), AcDb::kForWrite), Acad::eOk);
  ASSERT_EQ(att->setTextString(L"changed"), Acad::eOk);
  (void)att->close();
  (void)ref->close();
  sb::test::TempDir dir;
  auto file = dir.path() / "old.dxf";
  ASSERT_TRUE(SaveDxfFile(*first->database, file).ok());
  std::string saved = sb::test::ReadFile(file);
  // WithoutHandles had set this variable to 0. Now that the handles are written, the header must
  // say so again.
  EXPECT_NE(saved.find("$HANDLING\n 70\n1\n"), std::string::npos);
  auto after = test::Inspect(file.string());
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(after[0], "AUDIT 0");
  std::string door_handle = door.handle().asciiText();
  EXPECT_NE(std::find(after.begin(), after.end(), "ATTRIB " + door_handle + " NUMBER changed"), after.end());
  ReadResult back = ReadDxfFile(file);
  ASSERT_TRUE(back.ok());
  // These handles are now read from the file, where before they were made up during loading. They
  // must be equal, or whatever remembered a handle from the first load would lose its object after
  // the save.
  EXPECT_EQ(handles_of_model_space(*back->database), handles);
}

TEST(Texts, CodePageBeforeR2007AndUtf8After) {
  for (const std::string v : {"R2000", "R2018"}) {
    std::string text = sb::test::ReadFile(test::SiteFixture(v));
    // Code page 1252 has no ť or č, while 1250 has all the accented letters of the text set below.
    // The header is changed before reading, so that the page applies to the load as well as to the
    // save.
    if (v == "R2000") text = Replace(text, "$DWGCODEPAGE", "ANSI_1252", "ANSI_1250");
    ReadResult r = ReadDxf(text);
    ASSERT_TRUE(r.ok());
    AcDbObjectId id = IdOf(*r->database, RefHandle(v, "DOOR", 0));
    AcDbBlockReference* ref = nullptr;
    ASSERT_EQ(acdbOpenObject(ref, id, AcDb::kForRead), Acad::eOk);
    AcDbAttribute* att = nullptr;
    ASSERT_EQ(ref->openAttribute(att, ref->attributeIds().front(), AcDb::kForWrite), Acad::eOk);
    ASSERT_EQ(att->setTextString(L"\u017Dlu\u0165ou\u010Dk\u00FD \u03A9"), Acad::eOk);  // Žluťoučký Ω
    (void)att->close();
    (void)ref->close();
    sb::test::TempDir dir;
    auto file = dir.path() / "cp.dxf";
    ASSERT_TRUE(SaveDxfFile(*r->database, file).ok());
    std::string saved = sb::test::ReadFile(file);
    if (v == "R2000") {
      // In code page 1250 the letters Ž, ť, č and ý take one byte each: 8E, 9D, E8 and FD. Omega
      // is not in that page and is written as the seven plain characters \U+03A9.
      EXPECT_NE(saved.find("\n\x8Elu\x9Dou\xE8k\xFD \\U+03A9\n"), std::string::npos) << "code page 1250, Omega escaped";
    } else {
      // Here nothing is escaped: Ž is the two bytes C5 BD, and Omega is CE A9.
      EXPECT_NE(saved.find("\n\xC5\xBDlu\xC5\xA5ou\xC4\x8Dk\xC3\xBD \xCE\xA9\n"), std::string::npos) << "UTF-8";
    }
    auto after = test::Inspect(file.string());
    // The inspected lines are UTF-8 for both versions, but for R2000 Omega still shows as its
    // escape there. Our own reader turns it back into the letter, so the last check expects the
    // same text for both.
    std::string shown = v == "R2000" ? "\xC5\xBDlu\xC5\xA5ou\xC4\x8Dk\xC3\xBD \\U+03A9"
                                     : "\xC5\xBDlu\xC5\xA5ou\xC4\x8Dk\xC3\xBD \xCE\xA9";
    EXPECT_NE(std::find(after.begin(), after.end(), "ATTRIB " + RefHandle(v, "DOOR", 0) + " NUMBER " + shown),
              after.end())
        << v;
    ReadResult back = ReadDxfFile(file);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(AttributesOf(IdOf(*back->database, RefHandle(v, "DOOR", 0))).front().second,
              L"\u017Dlu\u0165ou\u010Dk\u00FD \u03A9");
  }
}

}  // namespace
}  // namespace sb::cad::dxf

namespace sb::cad::dxf {
namespace {

TEST(ReadDxfFile, RefusesAFileOverTheSizeLimitBeforeReadingIt) {
  sb::test::TempDir dir;
  auto file = dir.path() / "huge.dxf";
  { std::ofstream(file) << "0\n"; }
  // One byte over the limit is the smallest size that must be refused.
  std::filesystem::resize_file(file, kMaxFileSize + 1);  // sparse: no disk used
  ReadResult r = ReadDxfFile(file);
  EXPECT_FALSE(r.ok());
  // The wording is checked because a file of zeros could also fail as a malformed drawing; this
  // message shows that the size was the reason.
  EXPECT_NE(r.error().message.find("are not read"), std::string::npos) << r.error().Describe();
}

TEST(Header, VariablesSetThroughTheDatabaseAreWritten) {
  std::string text = sb::test::ReadFile(test::SiteFixture("R2000"));
  ReadResult r = ReadDxf(text);
  ASSERT_TRUE(r.ok());
  // The new value needs as many digits as the old one. A value of two digits would make the file a
  // byte longer and fail the size comparison below, although the write was right.
  ASSERT_EQ(r->database->setLuprec(2), Acad::eOk);
  std::string out;
  auto written5 = WriteDxf(*r->database);
  ASSERT_TRUE(written5.ok());
  out = std::move(*written5);
  EXPECT_NE(out.find("$LUPREC\n 70\n2\n"), std::string::npos);
  EXPECT_EQ(out.size(), text.size());  // "4" became "2": nothing else moved
  ReadResult back = ReadDxf(out);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back->database->luprec(), 2);
}

}  // namespace
}  // namespace sb::cad::dxf
