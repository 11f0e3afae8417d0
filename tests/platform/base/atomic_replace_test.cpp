/*
 * Drives ReplaceFile and the stepwise AtomicReplace against real files in a temporary folder and
 * judges them by what is left on disk: contents, permission bits, backups and the number of files.
 * ReplaceFile does a whole replacement in one call, while AtomicReplace is opened, written in
 * pieces and then committed, and dropping it before Commit leaves the target as it was. The small
 * helpers turn a folder, a file mode or a Status into something an assertion can compare. File
 * counts matter as much as contents here, because a forgotten temporary file shows up only there.
 */
#include "base/files/atomic_replace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/text.h"
#include "testsupport/temp_home.h"

namespace sb {
namespace {

namespace fs = std::filesystem;

std::string Message(const Status& s) { return ToUtf8(s.message()); }

// Counts directory entries, hidden ones included, so a leftover dot-named temporary file raises
// the number. Subfolders do not count. is_regular_file follows links, so is_symlink is needed for
// a dangling one, and the || makes a link to a file count once.
int FilesIn(const fs::path& dir) {
  int files = 0;
  for (auto& e : fs::directory_iterator(dir)) files += e.is_regular_file() || e.is_symlink();
  return files;
}

// Uses lstat, so a link reports its own mode and not that of the file it points to. The mask 07777
// keeps the setuid, setgid and sticky bits, so comparing with 0640 also demands that none of them
// is set.
unsigned ModeOf(const fs::path& file) {
  struct stat st {};
  EXPECT_EQ(::lstat(file.c_str(), &st), 0) << file;
  return st.st_mode & 07777;
}

const ReplaceOptions kWithBackup{.keep_backup = true};

TEST(AtomicReplace, ReplacesKeepingTheOldFileAsBak) {
  sb::test::TempDir dir;
  auto target = dir.path() / "plan.dxf";
  ASSERT_TRUE(ReplaceFile(target, "first", kWithBackup));
  EXPECT_EQ(sb::test::ReadFile(target), "first");
  // The first replace found no old file, so there was nothing to keep.
  EXPECT_FALSE(fs::exists(dir.path() / "plan.bak"));
  ASSERT_TRUE(ReplaceFile(target, "second", kWithBackup));
  ASSERT_TRUE(ReplaceFile(target, "third", kWithBackup));
  EXPECT_EQ(sb::test::ReadFile(target), "third");
  // Only one generation is kept: the third replace puts "second" where "first" had been.
  EXPECT_EQ(sb::test::ReadFile(dir.path() / "plan.bak"), "second");
  // No temporary file is left behind, and without the option no backup is made.
  EXPECT_EQ(FilesIn(dir.path()), 2);
  ASSERT_TRUE(ReplaceFile(dir.path() / "Grundriß é.dxf", "a", kWithBackup));
  ASSERT_TRUE(ReplaceFile(dir.path() / "Grundriß é.dxf", "b", kWithBackup));
  EXPECT_EQ(sb::test::ReadFile(dir.path() / "Grundriß é.bak"), "a");
  ASSERT_TRUE(ReplaceFile(dir.path() / "other.ini", "a"));
  ASSERT_TRUE(ReplaceFile(dir.path() / "other.ini", "b"));
  EXPECT_FALSE(fs::exists(dir.path() / "other.bak"));
  // plan.dxf and plan.bak, the two Grundriß files, and other.ini without a backup make five.
  EXPECT_EQ(FilesIn(dir.path()), 5);
}

TEST(AtomicReplace, FailureLeavesTheTargetUntouchedAndSaysWhy) {
  sb::test::TempDir dir;
  auto target = dir.path() / "plan.dxf";
  ASSERT_TRUE(ReplaceFile(target, "kept"));
  // Root ignores the permission bits of a folder, so the write would succeed and the case would
  // prove nothing.
  if (::geteuid() != 0) {
    // A folder nobody may write into: the temporary file cannot be made.
    ::chmod(dir.path().c_str(), 0500);
    Status s = ReplaceFile(target, "lost");
    ::chmod(dir.path().c_str(), 0700);
    // Checked only after the folder is writable again: a failed ASSERT leaves the test at once,
    // and the folder could then not be emptied.
    ASSERT_FALSE(s);
    EXPECT_NE(Message(s).find("Permission denied"), std::string::npos) << Message(s);
    EXPECT_EQ(s.error_number(), EACCES);
    EXPECT_EQ(sb::test::ReadFile(target), "kept");
  }
  // A target that is a folder cannot be replaced by a file.
  fs::create_directory(dir.path() / "sub.dxf");
  Status s = ReplaceFile(dir.path() / "sub.dxf", "x");
  ASSERT_FALSE(s);
  EXPECT_NE(Message(s).find("sub.dxf"), std::string::npos) << Message(s);
  EXPECT_TRUE(fs::is_directory(dir.path() / "sub.dxf"));
  // A folder that does not exist, named as it is on disk.
  s = ReplaceFile(dir.path() / "Büro" / "Grundriß.dxf", "x");
  ASSERT_FALSE(s);
  EXPECT_NE(Message(s).find("No such file or directory"), std::string::npos) << Message(s);
  // Searched in the wide message itself, where the ü must be the single character U+00FC and not
  // two UTF-8 bytes.
  EXPECT_NE(s.message().find(L"B\u00fcro"), std::wstring::npos) << Message(s);
  EXPECT_EQ(s.error_number(), ENOENT);
  // sub.dxf is a folder and is not counted, so only plan.dxf remains and neither failure left a
  // temporary file.
  EXPECT_EQ(FilesIn(dir.path()), 1);
}

TEST(AtomicReplace, PermissionsAreTheTargetsOrPrivate) {
  sb::test::TempDir dir;
  auto kept = dir.path() / "shared.ini";
  sb::test::WriteFile(kept, "old");
  ASSERT_EQ(::chmod(kept.c_str(), 0640), 0);
  // With no mode given, the new file takes over the 0640 of the one it replaces, and the backup
  // has it too.
  ASSERT_TRUE(ReplaceFile(kept, "new", kWithBackup));
  EXPECT_EQ(ModeOf(kept), 0640u);
  EXPECT_EQ(ModeOf(dir.path() / "shared.bak"), 0640u);

  auto own = dir.path() / "HKCU.reg";
  sb::test::WriteFile(own, "old");
  ASSERT_EQ(::chmod(own.c_str(), 0644), 0);
  // kPrivate overrides the target's own mode: 0644 becomes 0600, and a file that did not exist
  // before starts at 0600.
  ASSERT_TRUE(ReplaceFile(own, "new", {.mode = ReplaceOptions::Mode::kPrivate}));
  EXPECT_EQ(ModeOf(own), 0600u);
  ASSERT_TRUE(ReplaceFile(dir.path() / "fresh.reg", "new", {.mode = ReplaceOptions::Mode::kPrivate}));
  EXPECT_EQ(ModeOf(dir.path() / "fresh.reg"), 0600u);

  // A new file gets what any new file gets: 0666 less the umask.
  mode_t mask = ::umask(027);
  // 0666 less 027 is 0640. The umask belongs to the whole process, so it is put back before the
  // ASSERT can leave the test.
  Status s = ReplaceFile(dir.path() / "fresh.xlsx", "new");
  ::umask(mask);
  ASSERT_TRUE(s) << Message(s);
  EXPECT_EQ(ModeOf(dir.path() / "fresh.xlsx"), 0640u);
}

TEST(AtomicReplace, ALinkAtTheTargetIsReplacedNotFollowed) {
  sb::test::TempDir dir;
  auto elsewhere = dir.path() / "elsewhere.txt";
  sb::test::WriteFile(elsewhere, "not yours");
  ASSERT_EQ(::chmod(elsewhere.c_str(), 0644), 0);
  auto target = dir.path() / "HKCU.reg";
  fs::create_symlink(elsewhere, target);
  ASSERT_TRUE(ReplaceFile(target, "mine", {.mode = ReplaceOptions::Mode::kPrivate, .keep_backup = true}));
  EXPECT_FALSE(fs::is_symlink(target));
  EXPECT_EQ(sb::test::ReadFile(target), "mine");
  EXPECT_EQ(ModeOf(target), 0600u);
  // Writing through the link would have changed this file's content, and setting the mode through
  // it would have made it 0600.
  EXPECT_EQ(sb::test::ReadFile(elsewhere), "not yours");
  EXPECT_EQ(ModeOf(elsewhere), 0644u);
  EXPECT_FALSE(fs::exists(dir.path() / "HKCU.bak"));  // no content of the target's own to keep
}

TEST(AtomicReplace, InPiecesAndAbandonedLeavesNoTrace) {
  sb::test::TempDir dir;
  auto target = dir.path() / "book.xlsx";
  ASSERT_TRUE(ReplaceFile(target, "old"));
  {
    AtomicReplace file(target);
    ASSERT_TRUE(file.Open());
    // The temporary file sits beside its target because a rename is atomic only within one file
    // system.
    EXPECT_EQ(file.temp_path().parent_path(), dir.path());
    EXPECT_TRUE(fs::exists(file.temp_path()));
    ASSERT_TRUE(file.Write("half"));
  }  // destroyed without Commit
  EXPECT_EQ(sb::test::ReadFile(target), "old");
  EXPECT_EQ(FilesIn(dir.path()), 1);

  AtomicReplace file(target);
  // Write before Open reports failure, yet the object stays usable: the same one is opened,
  // written and committed below.
  Status not_open = file.Write("x");
  EXPECT_FALSE(not_open);
  ASSERT_TRUE(file.Open());
  ASSERT_TRUE(file.Write("new "));
  ASSERT_TRUE(file.Write("content"));
  ASSERT_TRUE(file.Commit());
  EXPECT_EQ(sb::test::ReadFile(target), "new content");
  EXPECT_EQ(FilesIn(dir.path()), 1);
}

// A temporary file a killed save left behind goes at the next replace of its
// target; one a save under way holds (locked) stays, and so do files whose
// names only look alike.
TEST(AtomicReplace, WhatAKilledSaveLeftGoesAtTheNextReplaceOfItsTarget) {
  sb::test::TempDir dir;
  auto target = dir.path() / "plan.dxf";
  ASSERT_TRUE(ReplaceFile(target, "old"));
  // All three names start with a dot and end in a suffix. Only the first has both the target's
  // name and a six-character suffix; the second has eleven characters there, and the third belongs
  // to site.dxf.
  const fs::path abandoned = dir.path() / ".plan.dxf.k1ll3d", others = dir.path() / ".plan.dxf.longer-name",
                 another = dir.path() / ".site.dxf.k1ll3d";
  for (const fs::path& p : {abandoned, others, another}) sb::test::WriteFile(p, "half a drawing");
  AtomicReplace live(target);
  ASSERT_TRUE(live.Open());
  // This replace runs while live still holds its own temporary file, so it has to tell that one
  // from the abandoned one.
  ASSERT_TRUE(ReplaceFile(target, "new"));
  EXPECT_FALSE(fs::exists(abandoned));
  EXPECT_TRUE(fs::exists(live.temp_path())) << "a save under way lost its file";
  EXPECT_TRUE(fs::exists(others));
  EXPECT_TRUE(fs::exists(another));
  ASSERT_TRUE(live.Write("newer"));
  ASSERT_TRUE(live.Commit());
  // The later Commit wins: live was opened before "new" was written, and still replaces it.
  EXPECT_EQ(sb::test::ReadFile(target), "newer");
}

}  // namespace
}  // namespace sb
