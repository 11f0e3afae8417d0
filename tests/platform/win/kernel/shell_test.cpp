// ShellExecuteW and WinExec through a recording opener: arguments arrive
// exactly as given, nothing is interpreted by a shell, codes are Windows'.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <thread>

#include "base/text.h"
#include "testsupport/temp_home.h"
#include "win/shell.h"

namespace fs = std::filesystem;

namespace {

// Starts programs through ShellExecuteW and WinExec and checks what arrives in them. SetUp names a
// recording program as the opener and a file for its record; the started program inherits both
// variables and writes its working folder and arguments there. A start returns before the record
// exists, so tests first check the returned code and then call Recorded, which waits for the file,
// splits it and deletes it. Each successful start has to be paired with one Recorded call, or the
// next would read an old record.
class Shell : public ::testing::Test {
 protected:
  void SetUp() override {
    recorder_ = sb::test::BuildBin() / "sbtest_record_args";
    record_ = dir_.path() / "record";
    setenv("SB_TEST_RECORD", record_.c_str(), 1);
    setenv("SHEETBOND_OPENER", recorder_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("SB_TEST_RECORD");
    unsetenv("SHEETBOND_OPENER");
  }
  // Working folder first, then the arguments; empty when nothing was recorded in time.
  std::vector<std::string> Recorded() {
    // Waits up to 1000 times 10 ms, about ten seconds. The recorder renames a finished file into
    // place, so once the name exists the content is whole.
    for (int i = 0; i < 1000 && !fs::exists(record_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::vector<std::string> parts;
    if (!fs::exists(record_)) return parts;
    const std::string content = sb::test::ReadFile(record_);
    size_t start = 0;
    // Each part ends with a NUL, so "/tmp\0a\0" gives "/tmp" and "a", and an empty argument is
    // kept as an empty part.
    for (size_t at; (at = content.find('\0', start)) != std::string::npos; start = at + 1)
      parts.push_back(content.substr(start, at - start));
    fs::remove(record_);
    return parts;
  }
  static INT_PTR Open(const std::wstring& file, LPCWSTR params = nullptr, LPCWSTR dir = nullptr,
                      LPCWSTR verb = L"open") {
    // The returned HINSTANCE is really a number: above 32 means started, lower values are error
    // codes.
    return reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, verb, file.c_str(), params, dir, SW_SHOW));
  }

  sb::test::TempDir dir_;
  fs::path recorder_;
  fs::path record_;
};

TEST_F(Shell, AnAddressReachesTheOpenerAsOneUntouchedArgument) {
  const std::wstring address = L"https://example.com/a b?x=1&y=$(touch pwned);rm -rf ~ `id` | cat > out";
  ASSERT_GT(Open(address), 32);
  auto got = Recorded();
  // The folder plus exactly one argument: neither the spaces nor the semicolon split the address.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1], sb::ToUtf8(address));
  // A shell would have run the touch inside the address and left this file behind.
  EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));
}

TEST_F(Shell, AFileWithShellCharactersIsHandedOverByItsFullPath) {
  const fs::path file = dir_.path() / "my \"doc\" $HOME; & |'x'.txt";
  sb::test::WriteFile(file, "content");
  ASSERT_GT(Open(file.wstring()), 32);
  auto got = Recorded();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1], file.string());

  // Relative to the given folder, which also becomes the opener's working folder;
  // a name that looks like an option still arrives as a path.
  sb::test::WriteFile(dir_.path() / "-rf", "x");
  ASSERT_GT(Open(L"-rf", nullptr, dir_.path().wstring().c_str()), 32);
  got = Recorded();
  ASSERT_EQ(got.size(), 2u);
  // The recorder's getcwd reports a path without symbolic links, so the expected one is made
  // canonical; the argument below keeps the folder as it was given.
  EXPECT_EQ(got[0], fs::canonical(dir_.path()).string());
  EXPECT_EQ(got[1], (dir_.path() / "-rf").string());
}

TEST_F(Shell, OpenerWithFixedArgumentsAndAPlaceholder) {
  // The quotes allow spaces in the opener's path, and %s is replaced inside its argument. The
  // address is then not added a second time, so only two arguments follow the folder.
  setenv("SHEETBOND_OPENER", ("\"" + recorder_.string() + "\" --new-window \"x=%s\"").c_str(), 1);
  ASSERT_GT(Open(L"mailto:someone@example.com"), 32);
  auto got = Recorded();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[1], "--new-window");
  EXPECT_EQ(got[2], "x=mailto:someone@example.com");
}

TEST_F(Shell, AProgramFileIsRunWithItsParametersSplitAsOnWindows) {
  // Unescaped, the parameters read a "b c" d\"e $HOME; and make four arguments: quotes group
  // words, a backslash before a quote keeps it, and $HOME is not expanded.
  ASSERT_GT(Open(recorder_.wstring(), L"a \"b c\" d\\\"e $HOME;"), 32);
  auto got = Recorded();
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[1], "a");
  EXPECT_EQ(got[2], "b c");
  EXPECT_EQ(got[3], "d\"e");
  EXPECT_EQ(got[4], "$HOME;");
}

TEST_F(Shell, FailuresGiveWindowsCodes) {
  sb::test::WriteFile(dir_.path() / "secret.txt", "x");
  fs::permissions(dir_.path() / "secret.txt", fs::perms::none);
  const bool root = geteuid() == 0;  // root reads anything: the access case cannot be shown then
  // The print case names a file that exists without any permissions; the answer is still about the
  // verb.
  struct Case {
    std::wstring file;
    const wchar_t* verb;
    INT_PTR code;
  } cases[] = {
      {(dir_.path() / "missing.txt").wstring(), L"open", SE_ERR_FNF},
      {(dir_.path() / "no-folder" / "missing.txt").wstring(), L"open", SE_ERR_PNF},
      {L"", L"open", SE_ERR_FNF},
      {(dir_.path() / "secret.txt").wstring(), L"print", SE_ERR_NOASSOC},
  };
  for (const Case& c : cases) EXPECT_EQ(Open(c.file, nullptr, nullptr, c.verb), c.code) << sb::ToUtf8(c.file);
  if (!root) {
    EXPECT_EQ(Open((dir_.path() / "secret.txt").wstring()), SE_ERR_ACCESSDENIED);
  }
  // Neither the file nor the working folder exists here, and the folder decides the code.
  EXPECT_EQ(Open(L"x.txt", nullptr, (dir_.path() / "nowhere").wstring().c_str()), SE_ERR_PNF);
  setenv("SHEETBOND_OPENER", (dir_.path() / "no-such-opener").c_str(), 1);
  EXPECT_EQ(Open(L"https://example.com"), SE_ERR_NOASSOC);
  EXPECT_FALSE(fs::exists(record_));  // a failed start is known at once: nothing ran
}

TEST_F(Shell, WinExecSplitsTheLineAndRunsNoShell) {
  const std::string line = "\"" + recorder_.string() + "\" one \"two three\" ;|&$x `id` \"a\\\"b\"";
  // WinExec reports success with values above 31, where ShellExecuteW needs more than 32.
  EXPECT_GT(WinExec(line.c_str(), SW_SHOW), 31u);
  auto got = Recorded();
  ASSERT_EQ(got.size(), 6u);
  EXPECT_EQ(got[1], "one");
  EXPECT_EQ(got[2], "two three");
  EXPECT_EQ(got[3], ";|&$x");
  EXPECT_EQ(got[4], "`id`");
  EXPECT_EQ(got[5], "a\"b");
  // A name without a folder: found beside the executable (the build's bin folder).
  EXPECT_GT(WinExec("sbtest_record_args plain", SW_HIDE), 31u);
  got = Recorded();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1], "plain");

  sb::test::WriteFile(dir_.path() / "notes.txt", "not a program");
  // The file exists but is no program, which must be told apart from a missing one.
  EXPECT_EQ(WinExec(("\"" + (dir_.path() / "notes.txt").string() + "\"").c_str(), SW_SHOW),
            static_cast<UINT>(ERROR_BAD_FORMAT));
  // A bare name found nowhere is a missing file, while a path through a missing folder is a
  // missing path.
  EXPECT_EQ(WinExec("sbtest-no-such-program-anywhere", SW_SHOW), static_cast<UINT>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(WinExec((dir_.path() / "none" / "prog").c_str(), SW_SHOW), static_cast<UINT>(ERROR_PATH_NOT_FOUND));
}

// Children of this process that have ended but were not waited for.
int Zombies() {
  // Looks through /proc for processes in state Z whose parent is this one.
  int count = 0;
  const std::string me = std::to_string(getpid());
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    // Entries that are not processes, and processes that end during the scan, have no readable
    // stat line.
    if (!std::getline(stat, line)) continue;
    // The program name stands in parentheses and may itself contain spaces or ")", so fields are
    // counted from the last one. In "42 (a) b) Z 7" the state is Z and the parent 7.
    const size_t close = line.rfind(')');
    if (close == std::string::npos || close + 4 > line.size()) continue;
    std::istringstream rest(line.substr(close + 2));
    std::string state, parent;
    rest >> state >> parent;
    if (state == "Z" && parent == me) ++count;
  }
  return count;
}

TEST_F(Shell, StartedProgramsAreReaped) {
  for (int i = 0; i < 3; ++i) {
    ASSERT_GT(WinExec(("\"" + recorder_.string() + "\" x").c_str(), SW_SHOW), 31u);
    // Waiting for the record makes sure that the program really ran before zombies are counted.
    ASSERT_EQ(Recorded().size(), 2u);
  }
  int zombies = Zombies();
  // Children are reaped some time after they end, so the count gets about five seconds to fall to
  // zero.
  for (int i = 0; i < 500 && zombies > 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    zombies = Zombies();
  }
  EXPECT_EQ(zombies, 0);
}

}  // namespace
