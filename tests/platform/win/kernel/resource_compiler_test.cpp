// The resource compiler refuses bad scripts with the line at fault and
// writes nothing for them.
#include <gtest/gtest.h>

#include "testsupport/run_program.h"
#include "testsupport/temp_home.h"

namespace fs = std::filesystem;

namespace {

// Runs the sbrc program on small scripts in a temporary folder and judges it by exit code, error
// output and the files it leaves. A bad script must give exit code 1, a message with script name
// and line number, and no output file. A good one must give the resource table and, with
// --depfile, a list naming the script and the blob it reads.
TEST(ResourceCompiler, BadScriptsNameTheLine) {
  // The message starts at the colon so that it can be joined to the script's name, as in
  // "bad.sbrc:3: string 1 is defined twice".
  struct Case {
    const char* script;
    const char* message;
  } cases[] = {
      {"stringtable\n  1 \"a\"\n  1 \"b\"\nend\n", ":3: string 1 is defined twice"},
      {"stringtable\n  1 \"open\nend\n", ":2: text without its closing quote"},
      {"stringtable\n  1 \"a\"\n", ":2: missing \"end\" of the block begun on line 1"},
      {"# comment\nblob RT_RCDATA 1 \"no-such-file.bin\"\n", ":2: cannot read"},
      {"blob RT_NOPE 1 \"x\"\n", ":1: unknown resource type RT_NOPE"},
      {"version\n  fileversion 1,2,3\nend\n", ":2: a version is four numbers"},
      {"frobnicate\n", ":1: unknown statement \"frobnicate\""},
      {"text RT_RCDATA 0 \"x\"\n", ":1: an id must be 1 to 65535"},
      {"cursor 5 \"bad.cur\"\n", ":1: not a cursor (.cur) file"},
  };
  for (const Case& c : cases) {
    // A new folder for each case, so an out.cpp from an earlier case cannot disturb the check that
    // none was written.
    sb::test::TempDir dir;
    // Written for each case, though only the cursor script refers to it.
    sb::test::WriteFile(dir.path() / "bad.cur", "not a cursor");
    sb::test::WriteFile(dir.path() / "bad.sbrc", c.script);
    auto result = sb::test::RunProgram(sb::test::BuildBin() / "sbrc",
                                     {(dir.path() / "bad.sbrc").string(), (dir.path() / "out.cpp").string()});
    EXPECT_EQ(result.exit_code, 1) << c.script;
    EXPECT_NE(result.err.find(std::string("bad.sbrc") + c.message), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(dir.path() / "out.cpp"));
  }
}

TEST(ResourceCompiler, WritesTheTableAndItsDependencies) {
  sb::test::TempDir dir;
  sb::test::WriteFile(dir.path() / "data.bin", "xyz");
  // The mark must not hide the "#" of the first line, and the carriage returns must not end up in
  // the file name or the statement.
  sb::test::WriteFile(dir.path() / "ok.sbrc",
                      "\xEF\xBB\xBF# with a byte-order mark\r\nblob RT_RCDATA 3 \"data.bin\"\r\n");
  auto result = sb::test::RunProgram(sb::test::BuildBin() / "sbrc",
                                   {(dir.path() / "ok.sbrc").string(), (dir.path() / "out.cpp").string(), "--depfile",
                                    (dir.path() / "out.d").string()});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(sb::test::ReadFile(dir.path() / "out.cpp").find("SbResourceData"), std::string::npos);
  const std::string deps = sb::test::ReadFile(dir.path() / "out.d");
  EXPECT_NE(deps.find("ok.sbrc"), std::string::npos);
  // With the blob listed, a build can run the compiler again when only data.bin has changed.
  EXPECT_NE(deps.find("data.bin"), std::string::npos);
}

}  // namespace
