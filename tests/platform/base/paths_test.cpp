/*
 * Checks where the per-user folders lie and which folders and files are accepted as private. The
 * location tests steer UserRoot and RuntimeDir through the environment; the others change modes,
 * links and owners on disk and then read the Status of CheckUserRoot, CheckPrivateDir or
 * CheckTrustedFile. Several compare the message text, since it tells the user which folder is at
 * fault and how to mend it.
 */
#include "base/paths.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <optional>

#include "base/text.h"
#include "testsupport/other_user.h"
#include "testsupport/temp_home.h"

namespace {

TEST(Paths, SheetbondHomeRulesBothRoots) {
  sb::test::TempHome home;
  EXPECT_EQ(sb::UserRoot(), home.path());
  EXPECT_EQ(sb::RuntimeDir(), home.path() / "run");
}

TEST(Paths, PrivateFoldersAreMode0700) {
  sb::test::TempHome home;
  auto dir = home.path() / "a" / "b";
  sb::EnsurePrivateDir(dir);
  struct stat st {};
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // The parent made on the way must be private as well, not just the last folder.
  ASSERT_EQ(stat((home.path() / "a").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

}  // namespace

namespace {

namespace fs = std::filesystem;

std::string Message(const sb::Status& s) { return sb::ToUtf8(s.message()); }

// Sets or clears environment variables for one test and restores them.
class ScopedEnv {
 public:
  void Set(const char* name, const char* value) {
    // Only the first Set of a name records the old value; a second one would otherwise save the
    // test's own value and restore that. An unset variable is stored as nullopt, which keeps it
    // apart from one set to an empty string.
    if (!saved_.count(name)) {
      const char* old = std::getenv(name);
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  ~ScopedEnv() {
    for (auto& [name, value] : saved_) value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST(Paths, WithoutHomeVariablesTheRootIsInThePasswordDatabasesHome) {
  ScopedEnv env;
  // HOME is cleared too, which leaves the password database as the source of the home folder.
  for (const char* name : {"SHEETBOND_HOME", "XDG_CONFIG_HOME", "HOME", "XDG_RUNTIME_DIR"}) env.Set(name, nullptr);
  const passwd* pw = getpwuid(geteuid());
  ASSERT_NE(pw, nullptr);
  EXPECT_EQ(sb::UserRoot(), fs::path(pw->pw_dir) / ".config" / "sheetbond");
  EXPECT_EQ(sb::RuntimeDir(), fs::path(pw->pw_dir) / ".config" / "sheetbond" / "run");
}

TEST(Paths, TheUserRootIsMadePrivateAndOpenFoldersAreRefused) {
  sb::test::TempHome home;
  EXPECT_TRUE(sb::CheckUserRoot()) << Message(sb::CheckUserRoot());
  for (const fs::path& dir : {home.path(), home.path() / "registry", home.path() / "run"}) {
    struct stat st {};
    ASSERT_EQ(lstat(dir.c_str(), &st), 0) << dir;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << dir;
  }
  // Read and search for the group alone, without any write access, is already enough to be
  // refused.
  chmod((home.path() / "registry").c_str(), 0750);
  EXPECT_EQ(Message(sb::CheckUserRoot()), "the folder " + (home.path() / "registry").string() +
                                              " is open to other users (mode 750); make it private with: chmod 700 " +
                                              (home.path() / "registry").string());
  chmod((home.path() / "registry").c_str(), 0700);

  sb::test::TempDir dir;
  fs::create_directory_symlink(home.path(), dir.path() / "link");
  EXPECT_THAT(Message(sb::CheckPrivateDir(dir.path() / "link")), testing::HasSubstr("is a symbolic link"));
  fs::create_directory(dir.path() / "open");
  chmod((dir.path() / "open").c_str(), 0777);
  fs::create_directory(dir.path() / "open" / "home");
  // The folder itself is 0700, so the refusal can only come from its parent: whoever may write
  // there could rename this folder and put another in its place.
  chmod((dir.path() / "open" / "home").c_str(), 0700);
  EXPECT_THAT(Message(sb::CheckPrivateDir(dir.path() / "open" / "home")),
              testing::HasSubstr("the folder " + (dir.path() / "open").string() + " above"));
  chmod((dir.path() / "open").c_str(), 01777);  // sticky: nobody can swap what is not theirs
  EXPECT_TRUE(sb::CheckPrivateDir(dir.path() / "open" / "home"));
}

TEST(Paths, FoldersAndFilesAnotherUserOwnsAreRefused) {
  sb::test::OtherUser other;
  // Giving files to another user needs rights that an ordinary run may lack, so the test is then
  // skipped with the reason.
  if (!other) GTEST_SKIP() << other.why_not();
  sb::test::TempHome home;
  EXPECT_TRUE(sb::CheckUserRoot());
  other.Own(home.path() / "registry");
  EXPECT_EQ(Message(sb::CheckUserRoot()), "the folder " + (home.path() / "registry").string() + " belongs to user id " +
                                       std::to_string(other.uid()) +
                                       ", not to you; remove it (a private folder is made in its place) or set "
                                       "SHEETBOND_HOME to a folder of your own");
  const fs::path list = home.path() / "acad.rx";
  sb::test::WriteFile(list, "x\n");
  // The same file passes while it is one's own, so the refusal below comes from the change of
  // owner alone.
  EXPECT_TRUE(sb::CheckTrustedFile(list));
  other.Own(list);
  EXPECT_THAT(Message(sb::CheckTrustedFile(list)), testing::HasSubstr("neither you nor root"));
}

}  // namespace
