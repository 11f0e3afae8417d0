// Drawings large enough that reading prepares their entities on several
// processors and saving writes on a thread of its own: what they read and
// write must be what one pass gives, also when the file changes under an
// open drawing or the disk refuses the save midway.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "base/files/atomic_replace.h"
#include "base/text.h"
#include "cad/dxf/dxf_file.h"
#include "drawing_helpers.h"
#include "testsupport/temp_home.h"

namespace sb::cad::dxf {
namespace {

using test::AttributesOf;

// An R12 drawing of `count` references of one block, each with the
// attribute NUMBER "N<i>": some 150 bytes and three records a reference.
std::string ManyReferences(int count) {
  std::string text =
      "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1009\n  0\nENDSEC\n"
      "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n 70\n4\n"
      "  0\nLAYER\n  2\n0\n 70\n0\n 62\n7\n  6\nCONTINUOUS\n  0\nLAYER\n  2\nL0\n 70\n0\n 62\n1\n  6\nCONTINUOUS\n"
      "  0\nLAYER\n  2\nL1\n 70\n0\n 62\n2\n  6\nCONTINUOUS\n  0\nLAYER\n  2\nL2\n 70\n0\n 62\n3\n  6\nCONTINUOUS\n"
      "  0\nENDTAB\n  0\nENDSEC\n"
      "  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  8\n0\n  2\nTAGGED\n 70\n2\n 10\n0.0\n 20\n0.0\n 30\n0.0\n  3\nTAGGED\n"
      "  0\nATTDEF\n  8\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 40\n1.0\n  1\n\n  3\nNumber\n  2\nNUMBER\n 70\n0\n"
      "  0\nENDBLK\n  8\n0\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n";
  for (int i = 0; i < count; ++i) {
    std::string x = std::to_string(i % 100) + ".5", y = std::to_string(i / 100) + ".25";
    text += "  0\nINSERT\n  8\nL" + std::to_string(i % 3) + "\n 66\n1\n  2\nTAGGED\n 10\n" + x + "\n 20\n" + y +
            "\n 30\n0.0\n  0\nATTRIB\n  8\n0\n 10\n" + x + "\n 20\n" + y + "\n 30\n0.0\n 40\n1.0\n  1\nN" +
            std::to_string(i) + "\n  2\nNUMBER\n 70\n0\n  0\nSEQEND\n  8\n0\n";
  }
  return text + "  0\nENDSEC\n  0\nEOF\n";
}

constexpr int kCount = 12000;  // 36,000 entity records, 2 MB

std::vector<AcDbObjectId> References(AcDbDatabase& db) {
  AcDbBlockTableRecord* space = nullptr;
  EXPECT_EQ(acdbOpenObject(space, db.modelSpaceId(), AcDb::kForRead), Acad::eOk);
  if (!space) return {};
  std::vector<AcDbObjectId> ids = space->entityIds();
  (void)space->close();
  return ids;
}

std::wstring NumberOf(AcDbObjectId ref) {
  auto attributes = AttributesOf(ref);
  return attributes.size() == 1 ? attributes[0].second : L"?";
}

void SetNumber(AcDbObjectId ref, const wchar_t* text) {
  AcDbBlockReference* r = nullptr;
  ASSERT_EQ(acdbOpenObject(r, ref, AcDb::kForRead), Acad::eOk);
  AcDbAttribute* att = nullptr;
  ASSERT_EQ(r->openAttribute(att, r->attributeIds().front(), AcDb::kForWrite), Acad::eOk);
  EXPECT_EQ(att->setTextString(text), Acad::eOk);
  (void)att->close();
  (void)r->close();
}

TEST(LargeDrawing, ReadsAndWritesAsOnePassDoes) {
  const std::string text = ManyReferences(kCount);
  ReadResult r = ReadDxf(text);
  ASSERT_TRUE(r.ok()) << r.error().Describe();
  EXPECT_TRUE(r->audit.empty()) << r->audit.Describe();
  std::vector<AcDbObjectId> refs = References(*r->database);
  ASSERT_EQ(refs.size(), static_cast<std::size_t>(kCount));
  for (int i : {0, 1, 511, 512, 513, kCount / 2, kCount - 1}) {
    EXPECT_EQ(NumberOf(refs[i]), L"N" + std::to_wstring(i)) << i;
    AcDbBlockReference* ref = nullptr;
    ASSERT_EQ(acdbOpenObject(ref, refs[i], AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(ref->position().x, i % 100 + 0.5) << i;
    EXPECT_EQ(ref->position().y, i / 100 + 0.25) << i;
    EXPECT_EQ(test::LayerOf(refs[i]), L"L" + std::to_wstring(i % 3)) << i;
    (void)ref->close();
  }
  auto unchanged = WriteDxf(*r->database);
  ASSERT_TRUE(unchanged.ok()) << unchanged.error().Describe();
  EXPECT_TRUE(*unchanged == text) << "an unchanged large drawing is not written back byte for byte";

  SetNumber(refs[0], L"first");
  SetNumber(refs[kCount - 1], L"last");
  auto changed = WriteDxf(*r->database);
  ASSERT_TRUE(changed.ok()) << changed.error().Describe();
  ReadResult again = ReadDxf(*changed);
  ASSERT_TRUE(again.ok()) << again.error().Describe();
  std::vector<AcDbObjectId> back = References(*again->database);
  ASSERT_EQ(back.size(), static_cast<std::size_t>(kCount));
  EXPECT_EQ(NumberOf(back[0]), L"first");
  EXPECT_EQ(NumberOf(back[1]), L"N1");
  EXPECT_EQ(NumberOf(back[kCount - 2]), L"N" + std::to_wstring(kCount - 2));
  EXPECT_EQ(NumberOf(back[kCount - 1]), L"last");
}

// A save replaces the file by a new one, so the drawing saved over its own
// file goes on from what it wrote, save after save.
TEST(LargeDrawing, SavedOverItsOwnFileTwiceKeepsBothEdits) {
  sb::test::TempDir dir;
  const auto file = dir.path() / "plan.dxf";
  sb::test::WriteFile(file, ManyReferences(kCount));
  ReadResult r = ReadDxfFile(file);
  ASSERT_TRUE(r.ok()) << r.error().Describe();
  std::vector<AcDbObjectId> refs = References(*r->database);
  ASSERT_EQ(refs.size(), static_cast<std::size_t>(kCount));
  SetNumber(refs[10], L"ten");
  ASSERT_TRUE(SaveDxfFile(*r->database, file)) << "first save";
  SetNumber(refs[kCount - 10], L"near the end");
  sb::Status second = SaveDxfFile(*r->database, file);
  ASSERT_TRUE(second) << sb::ToUtf8(second.message());

  ReadResult back = ReadDxfFile(file);
  ASSERT_TRUE(back.ok()) << back.error().Describe();
  std::vector<AcDbObjectId> read = References(*back->database);
  ASSERT_EQ(read.size(), static_cast<std::size_t>(kCount));
  EXPECT_EQ(NumberOf(read[10]), L"ten");
  EXPECT_EQ(NumberOf(read[kCount - 10]), L"near the end");
  EXPECT_EQ(NumberOf(read[11]), L"N11");
  // The backup is the file as the second save found it.
  ReadResult backup = ReadDxfFile(sb::BackupPathOf(file));
  ASSERT_TRUE(backup.ok()) << backup.error().Describe();
  EXPECT_EQ(NumberOf(References(*backup->database)[10]), L"ten");
  EXPECT_EQ(NumberOf(References(*backup->database)[kCount - 10]), L"N" + std::to_wstring(kCount - 10));
}

// The drawing keeps the bytes it was read from: a file cut short or
// rewritten in place by another program while the drawing is open changes
// nothing of what the drawing saves.
TEST(LargeDrawing, AFileCutShortWhileOpenChangesNothingTheDrawingSaves) {
  sb::test::TempDir dir;
  const auto file = dir.path() / "plan.dxf";
  const std::string text = ManyReferences(kCount);
  sb::test::WriteFile(file, text);
  ReadResult r = ReadDxfFile(file);
  ASSERT_TRUE(r.ok()) << r.error().Describe();
  {
    std::ofstream cut(file, std::ios::binary | std::ios::trunc);  // the same file, truncated in place
    cut << "  0\nEOF\n";
  }
  const auto elsewhere = dir.path() / "copy.dxf";
  ASSERT_TRUE(SaveDxfFile(*r->database, elsewhere));
  EXPECT_TRUE(sb::test::ReadFile(elsewhere) == text) << "the saved drawing is not the one that was read";
  ASSERT_TRUE(SaveDxfFile(*r->database, file));
  EXPECT_TRUE(sb::test::ReadFile(file) == text);
}

// The disk refusing the save midway (here the file-size limit, in a child so
// the limit stays there): the save says why and the file stays as it was.
TEST(LargeDrawing, ASaveRefusedMidwaySaysWhyAndLeavesTheFile) {
  sb::test::TempDir dir;
  const auto file = dir.path() / "plan.dxf";
  const std::string text = ManyReferences(kCount);
  sb::test::WriteFile(file, text);
  ReadResult r = ReadDxfFile(file);
  ASSERT_TRUE(r.ok()) << r.error().Describe();
  SetNumber(References(*r->database)[0], L"changed");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{700000, 700000};  // past the first chunks, short of the drawing
    setrlimit(RLIMIT_FSIZE, &limit);
    sb::Status s = SaveDxfFile(*r->database, file);
    bool says_why = !s && s.message().find(L"File too large") != std::wstring::npos;
    _exit(says_why ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the refused save did not report the system's reason";
  EXPECT_TRUE(sb::test::ReadFile(file) == text);
  int left = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) left += entry.path() != file;
  EXPECT_EQ(left, 0) << "the failed save left a file behind";
}

}  // namespace
}  // namespace sb::cad::dxf
