/*
 * Checks that a temporary home serves as the user root with the runtime folder in its "run"
 * subfolder, and that a nested private folder gets mode 0700 at both levels.
 */
#include "base/paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "testsupport/temp_home.h"

namespace {

TEST(Paths, SheetbondHomeRulesBothRoots) {
  sbtest::TempHome home;
  EXPECT_EQ(sb::UserRoot(), home.path());
  EXPECT_EQ(sb::RuntimeDir(), home.path() / "run");
}

TEST(Paths, PrivateFoldersAreMode0700) {
  sbtest::TempHome home;
  auto dir = home.path() / "a" / "b";
  sb::EnsurePrivateDir(dir);
  struct stat st {};
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(stat((home.path() / "a").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

}  // namespace
