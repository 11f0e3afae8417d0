/*
 * Checks how drawing text is grouped into records. The records must tile the text: joined in
 * order, their byte ranges give back the input, even where the reader repaired a missing marker.
 * Each test passes a text to GroupRecords with a fresh Structure and DxfError, then looks at the
 * records, repairs and flags on success, or at the line and message on refusal. The last test runs
 * the same texts in one pass and in small pieces and demands equal results.
 */
#include "cad/dxf/structure.h"

#include <gtest/gtest.h>

#include "fixtures.h"
#include "testsupport/temp_home.h"

namespace sb::cad::dxf {
namespace {

// Joins the byte ranges in record order. A gap, an overlap or a wrong order changes the result, so
// comparing it with the input proves the tiling. A record with begin equal to end adds nothing.
std::string Concat(std::string_view text, const Structure& s) {
  std::string out;
  for (const Record& r : s.records) out.append(text.substr(r.begin, r.end - r.begin));
  return out;
}

TEST(Structure, RecordsTileEveryFixtureInEveryStyle) {
  for (const std::string& v : test::Versions()) {
    std::string plain = sb::test::ReadFile(test::SiteFixture(v));
    for (const std::string& text : {plain, test::WithCrlf(plain), test::UnpaddedWithComments(plain)}) {
      Structure s;
      DxfError e;
      ASSERT_TRUE(GroupRecords(text, s, e)) << v << ": " << e.Describe();
      EXPECT_EQ(Concat(text, s), text) << v;
      EXPECT_EQ(s.records.back().kind, RecordKind::kEof);
      // Tiling alone would also hold for records cut or classified wrongly, so known entities and
      // table entries are counted as well. The counts must not depend on the style of the text.
      std::size_t inserts = 0, layers = 0;
      for (const Record& r : s.records) {
        if (r.kind == RecordKind::kEntity && r.type(text) == "INSERT") ++inserts;
        if (r.kind == RecordKind::kTableEntry && r.type(text) == "LAYER") ++layers;
      }
      EXPECT_EQ(inserts, 11u) << v;
      EXPECT_GE(layers, 6u) << v;
    }
  }
  // WithCrlf changes the line endings and nothing else, so the blanks before the group codes are
  // still there and both style flags must be set.
  std::string crlf = test::WithCrlf(sb::test::ReadFile(test::SiteFixture("R2000")));
  Structure s;
  DxfError e;
  ASSERT_TRUE(GroupRecords(crlf, s, e));
  EXPECT_TRUE(s.crlf);
  EXPECT_TRUE(s.padded_codes);
}

// The INSERT has three 330 groups. The first, 99, is inside the braces of a 102 group and is not
// the owner; 1F follows the braces and is; 77 comes after the 100 marker and must not replace it.
// The handle is read as hexadecimal.
TEST(Structure, NotesHandlesAndOwners) {
  std::string text =
      "0\nSECTION\n2\nENTITIES\n0\nINSERT\n5\n2F\n102\n{ACAD_REACTORS\n330\n99\n102\n}\n330\n1F\n"
      "100\nAcDbEntity\n330\n77\n0\nENDSEC\n0\nEOF\n";
  Structure s;
  DxfError e;
  ASSERT_TRUE(GroupRecords(text, s, e)) << e.Describe();
  const Record& r = s.records[2];
  EXPECT_EQ(r.type(text), "INSERT");
  EXPECT_TRUE(r.has_handle);
  EXPECT_EQ(r.handle, 0x2Fu);
  EXPECT_EQ(StatedOwner(RecordTags(text, r)), 0x1Fu);
  EXPECT_EQ(r.line, 5u);
  EXPECT_EQ(RecordName(text, s.records[1]), "ENTITIES");
  EXPECT_EQ(RecordName(text, r), "");
}

TEST(Structure, RefusesBrokenStructureNamingLineAndExpectation) {
  struct Case {
    std::string text;
    std::size_t line;
    std::string expected;
  } cases[] = {
      {"", 1, "expected 0 EOF, found the end of the file"},
      {"999\nonly a comment\n", 3, "expected 0 EOF, found the end of the file"},
      {"0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nENDSEC\n", 7, "expected 0 SECTION or 0 EOF, found 0 \"ENDSEC\""},
      {"0\nSECTION\n2\nENTITIES\n0\nLINE\n", 7, "expected 0 ENDSEC, found the end of the file"},
      {"0\nSECTION\n0\nENDSEC\n", 3, "expected group code 2 with the name after 0 SECTION"},
      {"0\nLINE\n", 1, "expected 0 SECTION or 0 EOF, found 0 \"LINE\""},
      {"8\n0\n0\nEOF\n", 1, "expected group code 0 with SECTION or EOF"},
      {"0\nSECTION\n2\nHEADER\n10\n0.0\n0\nENDSEC\n0\nEOF\n", 5, "expected group code 9"},
      {"0\nSECTION\n2\nTABLES\n0\nLAYER\n", 5, "expected 0 TABLE or 0 ENDSEC"},
      {"0\nSECTION\n2\nBLOCKS\n0\nLINE\n", 5, "expected 0 BLOCK or 0 ENDSEC"},
      {"0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n", 8, "odd number of lines"},
  };
  for (const Case& c : cases) {
    Structure s;
    DxfError e;
    ASSERT_FALSE(GroupRecords(c.text, s, e)) << c.text;
    EXPECT_EQ(e.line, c.line) << c.text << " gave: " << e.Describe();
    // Only part of the message is compared, so wording around the expectation may change without
    // breaking the test.
    EXPECT_NE(e.message.find(c.expected), std::string::npos) << c.text << " gave: " << e.Describe();
  }
}

// Breaks of the structure that can be read only one way: an end marker the
// next marker shows was left out is a record of no bytes, header variables
// after the header's end belong to it, blanks and NULs end the file.
TEST(Structure, ReadsUnambiguousBreaksTheOneWayTheyCanBeRead) {
  using K = RecordKind;
  struct Case {
    const char* name;
    std::string text;
    std::vector<K> kinds;  // after the prologue
    AuditCode repair;
  } cases[] = {
      {"ENDSEC missing before EOF", "0\nSECTION\n2\nENTITIES\n0\nLINE\n0\nEOF\n",
       {K::kSectionStart, K::kEntity, K::kSectionEnd, K::kEof}, AuditCode::kEndMarkerMissing},
      {"ENDSEC missing before SECTION", "0\nSECTION\n2\nHEADER\n0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n",
       {K::kSectionStart, K::kSectionEnd, K::kSectionStart, K::kSectionEnd, K::kEof}, AuditCode::kEndMarkerMissing},
      {"ENDTAB missing before ENDSEC", "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nENDSEC\n0\nEOF\n",
       {K::kSectionStart, K::kTableStart, K::kTableEnd, K::kSectionEnd, K::kEof}, AuditCode::kEndMarkerMissing},
      {"ENDBLK missing before BLOCK",
       "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nA\n0\nBLOCK\n2\nB\n0\nENDBLK\n0\nENDSEC\n0\nEOF\n",
       {K::kSectionStart, K::kBlockBegin, K::kBlockEnd, K::kBlockBegin, K::kBlockEnd, K::kSectionEnd, K::kEof},
       AuditCode::kEndMarkerMissing},
      {"EOF missing", "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n",
       {K::kSectionStart, K::kSectionEnd, K::kEof}, AuditCode::kEndMarkerMissing},
      {"blanks and NULs in place of EOF", std::string("0\nSECTION\n2\nENTITIES\n0\nENDSEC\n\n  \0\0\0\0", 33),
       {K::kSectionStart, K::kSectionEnd, K::kEof}, AuditCode::kEndMarkerMissing},
      {"variables after the header's ENDSEC",
       "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n0\nENDSEC\n9\n$INSUNITS\n70\n4\n0\nENDSEC\n0\nEOF\n",
       {K::kSectionStart, K::kHeaderVar, K::kSectionEnd, K::kHeaderVar, K::kSectionEnd, K::kEof},
       AuditCode::kVariablesOutsideHeader},
  };
  // A repair must not disturb the tiling: the marker that was left out takes its place in the list
  // of kinds but adds no bytes to the joined text. The kinds are compared from record 1 on,
  // because record 0 is the prologue.
  for (const Case& c : cases) {
    Structure s;
    DxfError e;
    ASSERT_TRUE(GroupRecords(c.text, s, e)) << c.name << ": " << e.Describe();
    EXPECT_EQ(Concat(c.text, s), c.text) << c.name;
    std::vector<K> kinds;
    for (std::size_t i = 1; i < s.records.size(); ++i) kinds.push_back(s.records[i].kind);
    EXPECT_EQ(kinds, c.kinds) << c.name;
    ASSERT_FALSE(s.repairs.empty()) << c.name;
    EXPECT_EQ(s.repairs[0].code, c.repair) << c.name;
    // Lines count from 1, so a 0 here would mean that the repair was noted without its place.
    EXPECT_GT(s.repairs[0].line, 0u) << c.name;
  }
  // Markers padded with blanks, and handles that are no numbers, are read.
  std::string padded = "0\nSECTION \n2\nENTITIES\t\n0\nLINE  \n5\nZZ\n0\nENDSEC\n0\nEOF\n";
  // ZZ is no hexadecimal number, yet the text is neither refused nor listed as repaired. The
  // record carries its own flag for this, which keeps an unreadable handle apart from a record
  // that states none.
  Structure s;
  DxfError e;
  ASSERT_TRUE(GroupRecords(padded, s, e)) << e.Describe();
  EXPECT_TRUE(s.repairs.empty());
  ASSERT_EQ(s.records.size(), 5u);
  EXPECT_EQ(s.records[1].section, SectionKind::kEntities);
  EXPECT_EQ(s.records[2].type(padded), "LINE");
  EXPECT_FALSE(s.records[2].has_handle);
  EXPECT_TRUE(s.records[2].unreadable_handle);
}

// The smallest records take 4 bytes each, so 100000 of them make a text of only about 400 KB. The
// limit must stop this while reading, but not too early: at two lines a record, a line beyond
// 100000 means that nearly 50000 records were accepted first.
TEST(Structure, RefusesMoreRecordsThanTheSizeAllows) {
  std::string text = "0\nSECTION\n2\nENTITIES\n";
  for (int i = 0; i < 100000; ++i) text += "0\nA\n";
  text += "0\nENDSEC\n0\nEOF\n";
  Structure s;
  DxfError e;
  ASSERT_FALSE(GroupRecords(text, s, e));
  EXPECT_NE(e.message.find("records for its size"), std::string::npos) << e.Describe();
  EXPECT_GT(e.line, 100000u);
}

// The bytes before the first group and after EOF belong to no group, yet they must be inside some
// record or writing back would lose them. The literal is split after BF because the digits of 999
// would otherwise be read as part of the hex escape.
TEST(Structure, KeepsByteOrderMarkAndBytesAfterEof) {
  std::string text = "\xEF\xBB\xBF" "999\nhi\n0\nEOF\n\x1A\x1A";
  Structure s;
  DxfError e;
  ASSERT_TRUE(GroupRecords(text, s, e)) << e.Describe();
  EXPECT_EQ(Concat(text, s), text);
}

}  // namespace
}  // namespace sb::cad::dxf

namespace sb::cad::dxf {
namespace {

// A large ENTITIES section is grouped in pieces; whatever the text, the
// result must be the one pass's: the same records, findings and error.
TEST(Structure, InPiecesTheRecordsAreThoseOfOnePass) {
  // The values of groups 8 and 1 are a bare 0, which looks just like the code that starts a
  // record. Only counting lines in pairs tells them apart, and a piece that starts in the middle
  // has to get this right.
  std::string lines = "0\nSECTION\n2\nENTITIES\n";
  for (int i = 0; i < 300; ++i) {
    char handle[16];
    // The handles run from 90 to 1bb, and the eleventh, 9a, is the first with a letter. A
    // lower-case letter is thus found well after the start and has to reach the joined result.
    std::snprintf(handle, sizeof handle, "%x", 0x90 + i);  // the first with a letter comes after many
    lines += "0\nLINE\n5\n" + std::string(handle) + "\n8\n0\n10\n" + std::to_string(i) + ".5\n1\n0\n";
  }
  std::string valid = lines + "0\nENDSEC\n0\nSECTION\n2\nOBJECTS\n0\nDICTIONARY\n5\nFF0\n0\nENDSEC\n0\nEOF\n";
  std::string odd = valid;
  // Removing the 8 of record 150 turns its value 0 into a code, so the fault lies in the middle of
  // the section and not at either end.
  odd.erase(odd.find("8\n0\n10\n150.5\n"), 2);  // one line gone: every line after it changes parity
  std::string cut = valid.substr(0, valid.size() / 2);
  std::string no_endsec = lines + "0\nEOF\n";
  std::vector<std::pair<std::string, std::string>> cases = {
      {"generated", valid}, {"a line missing", odd}, {"cut short", cut}, {"no ENDSEC", no_endsec}};
  for (const std::string& v : test::Versions()) {
    std::string plain = sb::test::ReadFile(test::SiteFixture(v));
    cases.push_back({v, plain});
    cases.push_back({v + " CR LF", test::WithCrlf(plain)});
    cases.push_back({v + " comments", test::UnpaddedWithComments(plain)});
  }
  for (const auto& [name, text] : cases) {
    Structure one, pieces;
    DxfError one_error, pieces_error;
    // The largest possible threshold keeps the first run to one pass, while 0 sends even these
    // short texts through the pieces. The small piece size puts many borders inside records.
    bool one_ok = GroupRecords(text, one, one_error, {.parallel_from = SIZE_MAX});
    bool pieces_ok = GroupRecords(text, pieces, pieces_error, {.parallel_from = 0, .piece = 97, .threads = 4});
    ASSERT_EQ(one_ok, pieces_ok) << name;
    if (!one_ok) {
      // For a refused text the line and wording must agree too, so the error cannot depend on
      // which piece met it first. The records are not compared in that case.
      EXPECT_EQ(pieces_error.Describe(), one_error.Describe()) << name;
      continue;
    }
    ASSERT_EQ(pieces.records.size(), one.records.size()) << name;
    for (std::size_t i = 0; i < one.records.size(); ++i) {
      const Record &a = one.records[i], &b = pieces.records[i];
      ASSERT_TRUE(a.begin == b.begin && a.end == b.end && a.line == b.line && a.type_at == b.type_at &&
                  a.type_size == b.type_size && a.kind == b.kind && a.section == b.section &&
                  a.has_handle == b.has_handle && a.unreadable_handle == b.unreadable_handle && a.handle == b.handle)
          << name << ": record " << i << " at line " << a.line;
    }
    EXPECT_EQ(pieces.lower_hex, one.lower_hex) << name;
    ASSERT_EQ(pieces.repairs.size(), one.repairs.size()) << name;
    for (std::size_t i = 0; i < one.repairs.size(); ++i)
      EXPECT_EQ(pieces.repairs[i].line, one.repairs[i].line) << name;
  }
  // The loop only shows that both ways agree, which would also hold if both missed the lower-case
  // handles. This run checks that the flag is really set.
  Structure s;
  DxfError e;
  ASSERT_TRUE(GroupRecords(valid, s, e, {.parallel_from = 0, .piece = 97, .threads = 4}));
  EXPECT_TRUE(s.lower_hex);
}

}  // namespace
}  // namespace sb::cad::dxf
