// Binary DXF, as ezdxf writes it for R12, R2000 and R2018: read into the same
// database as the ASCII drawing, written back byte for byte, saved in binary
// after an edit, and converted to ASCII and back. ezdxf reads every file
// written and sees exactly what changed.
#include <gtest/gtest.h>

#include <algorithm>

#include "cad/dxf/binary_form.h"
#include "cad/dxf/dxf_file.h"
#include "base/text.h"
#include "drawing_helpers.h"
#include "fixtures.h"
#include "testsupport/temp_home.h"

namespace sb::cad::dxf {
namespace {

using test::AttributesOf;
using test::IdOf;
using test::RefHandle;

// ezdxf's view of a drawing, without the handle seed (a save may move it).
std::vector<std::string> View(const std::filesystem::path& file) {
  std::vector<std::string> lines = test::Inspect(file.string(), /*contents=*/true);
  lines.erase(
      std::remove_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("HANDSEED", 0) == 0; }),
      lines.end());
  return lines;
}

class Binary : public ::testing::TestWithParam<std::string> {
 protected:
  std::filesystem::path file() const { return test::BinarySiteFixture(GetParam()); }
  sb::test::TempDir dir;
};

TEST_P(Binary, ReadsAsTheAsciiDrawingAndWritesBackByteForByte) {
  std::string bytes = sb::test::ReadFile(file());
  ASSERT_TRUE(IsBinaryDxf(bytes));
  // Before R13 a group code is one byte.
  EXPECT_EQ(bytes[kBinarySentinel.size() + 1] != '\0', GetParam() == "R12");
  ReadResult binary = ReadDxfFile(file()), ascii = ReadDxfFile(test::SiteFixture(GetParam()));
  ASSERT_TRUE(binary.ok()) << binary.error().Describe();
  ASSERT_TRUE(ascii.ok());
  EXPECT_TRUE(binary->audit.empty()) << binary->audit.Describe();
  EXPECT_EQ(FormOf(*binary->database), DxfForm::kBinary);
  EXPECT_EQ(FormOf(*ascii->database), DxfForm::kAscii);
  for (const char* block : {"DOOR", "WINDOW", "TITLE"}) {
    std::string handle = RefHandle(GetParam(), block, 0);
    AcDbObjectId a = IdOf(*ascii->database, handle), b = IdOf(*binary->database, handle);
    ASSERT_FALSE(b.isNull()) << block;
    EXPECT_EQ(AttributesOf(b), AttributesOf(a)) << block;
    AcDbBlockReference *ra = nullptr, *rb = nullptr;
    ASSERT_EQ(acdbOpenObject(ra, a, AcDb::kForRead), Acad::eOk);
    ASSERT_EQ(acdbOpenObject(rb, b, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(rb->position(), ra->position()) << block;  // exactly: binary keeps every bit
    EXPECT_EQ(rb->rotation(), ra->rotation()) << block;
    (void)ra->close();
    (void)rb->close();
  }
  std::string out;
  auto written1 = WriteDxf(*binary->database);
  ASSERT_TRUE(written1.ok());
  out = std::move(*written1);
  EXPECT_TRUE(out == bytes);
}

TEST_P(Binary, AnEditIsSavedInBinaryAndEzdxfSeesExactlyIt) {
  std::filesystem::path saved = dir.path() / "site.dxf";
  std::filesystem::copy_file(file(), saved);
  std::vector<std::string> before = View(saved);
  ReadResult r = ReadDxfFile(saved);
  ASSERT_TRUE(r.ok()) << r.error().Describe();
  std::string door = RefHandle(GetParam(), "DOOR", 0);
  AcDbBlockReference* ref = nullptr;
  ASSERT_EQ(acdbOpenObject(ref, IdOf(*r->database, door), AcDb::kForRead), Acad::eOk);
  AcDbObjectId number = ref->attributeIds()[0];
  (void)ref->close();
  AcDbAttribute* att = nullptr;
  ASSERT_EQ(acdbOpenObject(att, number, AcDb::kForWrite), Acad::eOk);
  std::wstring old_text = att->textStringConst();
  ASSERT_EQ(att->setTextString(L"D99 (binary)"), Acad::eOk);
  std::string tag = sb::ToUtf8(att->tagConst());
  (void)att->close();
  ASSERT_TRUE(SaveDxfFile(*r->database, saved).ok());
  std::string bytes = sb::test::ReadFile(saved);
  EXPECT_TRUE(IsBinaryDxf(bytes));
  ASSERT_TRUE(SaveDxfFile(*r->database, saved).ok());
  EXPECT_TRUE(sb::test::ReadFile(saved) == bytes) << "a save after a save changed the file";

  std::vector<std::string> expected = before;
  std::string was = "ATTRIB " + door + " " + tag + " " + sb::ToUtf8(old_text);
  auto it = std::find(expected.begin(), expected.end(), was);
  ASSERT_NE(it, expected.end()) << was;
  *it = "ATTRIB " + door + " " + tag + " D99 (binary)";
  EXPECT_EQ(View(saved), expected);
}

TEST_P(Binary, ConvertsToAsciiAndBackWithNothingLost) {
  std::filesystem::path as_ascii = dir.path() / "ascii.dxf", as_binary = dir.path() / "binary.dxf";
  ReadResult r = ReadDxfFile(file());
  ASSERT_TRUE(r.ok()) << r.error().Describe();
  ASSERT_TRUE(SaveDxfFile(*r->database, as_ascii, DxfForm::kAscii).ok());
  EXPECT_EQ(FormOf(*r->database), DxfForm::kAscii);
  std::string text = sb::test::ReadFile(as_ascii);
  EXPECT_FALSE(IsBinaryDxf(text));
  EXPECT_EQ(View(as_ascii), View(file()));
  ASSERT_TRUE(SaveDxfFile(*r->database, as_binary, DxfForm::kBinary).ok());
  // Every number in its shortest exact text reads back as the same bits.
  EXPECT_TRUE(sb::test::ReadFile(as_binary) == sb::test::ReadFile(file()));

  // An ASCII drawing in another program's style converts too: its comments
  // have no place in binary DXF, everything else is there.
  std::filesystem::path styled = dir.path() / "styled.dxf";
  sb::test::WriteFile(styled,
                      test::WithCrlf(test::UnpaddedWithComments(sb::test::ReadFile(test::SiteFixture(GetParam())))));
  ReadResult s = ReadDxfFile(styled);
  ASSERT_TRUE(s.ok()) << s.error().Describe();
  ASSERT_TRUE(SaveDxfFile(*s->database, as_binary, DxfForm::kBinary).ok());
  EXPECT_TRUE(IsBinaryDxf(sb::test::ReadFile(as_binary)));
  EXPECT_EQ(View(as_binary), View(test::SiteFixture(GetParam())));
}

INSTANTIATE_TEST_SUITE_P(Versions, Binary, ::testing::Values("R12", "R2000", "R2018"));

// Findings and errors of a binary file name its bytes; a value that binary
// DXF cannot hold stops the conversion before the file is touched.
TEST(BinaryForm, NamesBytesAndRefusesWhatItCannotHold) {
  sb::test::TempDir dir;
  std::string text = sb::test::ReadFile(test::SiteFixture("R2000"));
  std::string xplan = "INSERT\n  5\n" + RefHandle("R2000", "XPLAN", 0) + "\n";
  std::size_t at = text.find("  2\nXPLAN\n", text.find(xplan));
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 10, "  2\nNOPE\n");
  ReadResult ascii = ReadDxf(text);
  ASSERT_TRUE(ascii.ok());
  std::filesystem::path binary = dir.path() / "binary.dxf";
  ASSERT_TRUE(SaveDxfFile(*ascii->database, binary, DxfForm::kBinary).ok());
  ReadResult r = ReadDxfFile(binary);
  ASSERT_TRUE(r.ok()) << r.error().Describe();
  ASSERT_TRUE(r->audit.Has(AuditCode::kBlockNotFound)) << r->audit.Describe();
  const AuditFinding& f = r->audit.unfixed.front();
  EXPECT_EQ(f.line, 0u);
  std::string bytes = sb::test::ReadFile(binary);
  ASSERT_GT(f.offset, 0u);
  ASSERT_LT(f.offset + 8, bytes.size());
  EXPECT_EQ(bytes.substr(f.offset, 9), std::string("\0\0INSERT\0", 9)) << "the finding names its record's first byte";
  EXPECT_NE(r->audit.Describe().find(" byte " + std::to_string(f.offset) + " "), std::string::npos);

  ReadResult cut = ReadDxf(bytes.substr(0, bytes.size() / 2 + 3));
  EXPECT_FALSE(cut.ok());
  EXPECT_EQ(cut.error().line, 0u);
  EXPECT_GT(cut.error().offset, 0u);
  EXPECT_EQ(cut.error().Describe().rfind("byte ", 0), 0u) << cut.error().Describe();

  std::string odd = "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n1,5\n20\n0\n0\nENDSEC\n0\nEOF\n";
  ReadResult kept = ReadDxf(odd);  // a line the database does not read: kept as written
  ASSERT_TRUE(kept.ok()) << kept.error().Describe();
  std::filesystem::path refused = dir.path() / "refused.dxf";
  sb::Status e = SaveDxfFile(*kept->database, refused, DxfForm::kBinary);
  ASSERT_FALSE(e.ok());
  EXPECT_EQ(sb::ToUtf8(e.message()),
            "line 8: expected a floating-point number for group code 10, found \"1,5\"; binary DXF cannot hold it");
  EXPECT_FALSE(std::filesystem::exists(refused));
}

// Every kind of value, in both forms of group codes, reads as tag text and
// writes back as the same bytes: a zero's sign and a number that is none
// included, and what follows 0 EOF.
TEST(BinaryForm, EveryKindOfValueComesBackAsTheSameBytes) {
  for (bool one_byte : {false, true}) {
    SCOPED_TRACE(one_byte ? "codes of one byte" : "codes of two bytes");
    std::string b(kBinarySentinel);
    auto code = [&](int c) {
      if (!one_byte) {
        b += static_cast<char>(c & 0xFF);
        b += static_cast<char>(c >> 8);
      } else if (c < 255) {
        b += static_cast<char>(c);
      } else {
        b += '\xFF';
        b += static_cast<char>(c & 0xFF);
        b += static_cast<char>(c >> 8);
      }
    };
    auto text = [&](int c, std::string_view v) {
      code(c);
      b.append(v);
      b += '\0';
    };
    auto raw = [&](int c, std::string_view bytes) {
      code(c);
      b.append(bytes);
    };
    text(0, "SECTION");
    text(2, "HEADER");
    text(9, "$VALUES");
    raw(10, std::string("\0\0\0\0\0\0\0\x80", 8));          // -0.0
    raw(20, std::string("\0\0\0\0\0\0\xF8\x7F", 8));        // a NaN
    raw(30, std::string("\x9A\x99\x99\x99\x99\x99\xB9\x3F", 8));  // 0.1
    raw(70, "\xFE\xFF");                                   // -2
    raw(90, std::string("\xFB\xFF\xFF\xFF", 4));           // -5
    raw(160, std::string("\x01\0\0\0\0\0\0\x80", 8));
    raw(290, "\x01");
    raw(310, std::string("\x03\x00\xAB\xFF", 4));
    raw(1071, std::string("\x40\x42\x0F\x00", 4));         // 1000000
    text(5, "1a");
    text(0, "ENDSEC");
    text(0, "EOF");
    b += "\x1A";
    std::string tags;
    bool detected = false;
    ASSERT_TRUE(BinaryToText(b, tags, detected).ok());
    EXPECT_EQ(detected, one_byte);
    for (const char* line :
         {" 10\n-0.0\n", " 20\n#7FF8000000000000\n", " 30\n0.1\n", " 70\n-2\n", " 90\n-5\n",
          "160\n-9223372036854775807\n", "290\n1\n", "310\n00ABFF\n", "1071\n1000000\n", "  5\n1a\n"})
      EXPECT_NE(tags.find(line), std::string::npos) << line << " in\n" << tags;
    EXPECT_EQ(tags.substr(tags.size() - 9), "  0\nEOF\n\x1A");
    std::string back;
    BinaryWriter writer(one_byte);
    ASSERT_TRUE(writer.Append(tags, back).ok());
    EXPECT_TRUE(back == b);
  }
}

}  // namespace
}  // namespace sb::cad::dxf
