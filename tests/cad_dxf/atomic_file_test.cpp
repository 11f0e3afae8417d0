#include "cad/dxf/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "testsupport/temp_home.h"

namespace cad::dxf {
namespace {

TEST(AtomicFile, ReplacesKeepingTheOldFileAsBak) {
  sbtest::TempDir dir;
  auto target = dir.path() / "plan.dxf";
  ASSERT_FALSE(ReplaceFileAtomically(target, "first"));
  EXPECT_EQ(sbtest::ReadFile(target), "first");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "plan.bak"));
  ASSERT_FALSE(ReplaceFileAtomically(target, "second"));
  ASSERT_FALSE(ReplaceFileAtomically(target, "third"));
  EXPECT_EQ(sbtest::ReadFile(target), "third");
  EXPECT_EQ(sbtest::ReadFile(dir.path() / "plan.bak"), "second");
  // No temporary file is left behind.
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 2);
}

TEST(AtomicFile, FailureLeavesTheTargetUntouchedAndSaysWhy) {
  sbtest::TempDir dir;
  auto target = dir.path() / "plan.dxf";
  ASSERT_FALSE(ReplaceFileAtomically(target, "kept"));
  if (::geteuid() != 0) {
    // A folder nobody may write into: the temporary file cannot be made.
    ::chmod(dir.path().c_str(), 0500);
    auto e = ReplaceFileAtomically(target, "lost");
    ::chmod(dir.path().c_str(), 0700);
    ASSERT_TRUE(e);
    EXPECT_NE(e->message.find("Permission denied"), std::string::npos) << e->message;
    EXPECT_EQ(sbtest::ReadFile(target), "kept");
  }
  // A target that is a folder cannot be replaced by a file.
  std::filesystem::create_directory(dir.path() / "sub.dxf");
  auto e = ReplaceFileAtomically(dir.path() / "sub.dxf", "x");
  ASSERT_TRUE(e);
  EXPECT_NE(e->message.find("sub.dxf"), std::string::npos) << e->message;
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "sub.dxf"));
  // A folder that does not exist.
  e = ReplaceFileAtomically(dir.path() / "missing" / "plan.dxf", "x");
  ASSERT_TRUE(e);
  EXPECT_NE(e->message.find("No such file or directory"), std::string::npos) << e->message;
}

}  // namespace
}  // namespace cad::dxf
