// The commands "sbond" and "sbtest" in the host program, as a person runs
// them: sbcad -b with a script, the spreadsheet server in its own process.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "com/apartment.h"
#include "testsupport/server_process.h"
#include "testsupport/host_script.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_home.h"

namespace fs = std::filesystem;
using sb::test::BuildBin;
using sb::test::RunHostScript;
using sb::test::RunProgram;

namespace {

sb::test::ProgramResult Sbsheet(const std::vector<std::string>& args) {
  return RunProgram(BuildBin() / "sbsheet", args, {}, std::chrono::seconds(30));
}

// The test build of the module, with the test's keyword handlers, instead of
// the one the startup list loads.
std::vector<std::string> TestModule() {
  return {"--no-startup", "--load", (BuildBin() / "sbond17t.arx").string()};
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

std::string Checkpoint(int n) { return "DEBUG: cmd\\cmdtest (" + std::to_string(n) + ")"; }

const std::string kStackWarning = "resource handle(s)";

}  // namespace

// ---- sbtest ----

TEST(SbtestCommand, WithNoServerRegisteredItSaysItFailedToObtainExcel) {
  sb::test::TempHome home;
  sb::test::TempDir dir;
  auto r = RunHostScript(dir.path(), "sbtest\n");
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  for (int n : {1, 2, 3}) EXPECT_NE(r.out.find(Checkpoint(n)), std::string::npos) << n << r.out;
  EXPECT_NE(r.out.find("[Error] ERROR: Failed to to obtain Excel object."), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find(Checkpoint(4)), std::string::npos) << r.out;
}

TEST(SbtestCommand, StartsTheRegisteredServerAndLeavesItRunningWithAnActiveWorkbook) {
  sb::test::TempHome home;
  sb::test::TempDir dir;
  ASSERT_EQ(Sbsheet({"register"}).exit_code, 0);
  auto r = RunHostScript(dir.path(), "sbtest\n");
  auto books = Sbsheet({"books"});
  auto quit = Sbsheet({"quit"});  // the server the command started outlives the host
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  for (int n : {1, 2, 4, 5, 6, 7}) EXPECT_NE(r.out.find(Checkpoint(n)), std::string::npos) << n << r.out;
  EXPECT_EQ(r.out.find("[Error]"), std::string::npos) << r.out;
  EXPECT_EQ(books.exit_code, 0) << books.err;
  EXPECT_EQ(Count(books.out, "\n"), 1u) << books.out;
  EXPECT_EQ(quit.exit_code, 0) << quit.err;
}

TEST(SbtestCommand, AttachesToTheRunningServerAndTakesItsActiveWorkbook) {
  sb::test::TempHome home;
  sb::test::TempDir dir;
  ASSERT_EQ(Sbsheet({"register"}).exit_code, 0);
  ASSERT_EQ(CoInitialize(nullptr), S_OK);  // to see the server running
  {
    sb::test::ServerProcess server;  // quits it at the end
    ASSERT_TRUE(server.started());
  // Twice: the first adds a workbook, the second takes it.
  auto r = RunHostScript(dir.path(), "sbtest\nsbtest\n");
  auto books = Sbsheet({"books"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find(Checkpoint(2)), std::string::npos) << r.out;
  EXPECT_EQ(Count(r.out, Checkpoint(7)), 2u) << r.out;
  EXPECT_EQ(Count(books.out, "\n"), 1u) << books.out;
  }
  CoUninitialize();
}

TEST(SbtestCommand, ItsWrapperReportsACallFailureAndAnyOtherFailure) {
  sb::test::TempHome home;
  sb::test::TempDir dir;
  ASSERT_EQ(Sbsheet({"register"}).exit_code, 0);  // the ProgID names the class
  auto r = RunHostScript(dir.path(), "sbfakeexcel\nsbtest\nsbfakeraise\nsbtest\nsbtest\n", TestModule());
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  ASSERT_NE(r.out.find("TEST: refusing server registered: yes"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find(Checkpoint(2)), std::string::npos) << r.out;  // attached to it
  EXPECT_EQ(Count(r.out, "COM error!\nCode = 80040205\nCode meaning = IDispatch error #5\nSource = TestServer\n"),
            1u)
      << r.out;
  EXPECT_EQ(Count(r.out, "[Error] ERROR: general exception found.\n"), 2u) << r.out;
  EXPECT_EQ(r.out.find(Checkpoint(5)), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Error in command"), std::string::npos) << r.out;
}

// ---- sbond: the keyword prompt ----

TEST(SbondCommand, KeywordsReachTheirHandlersInAnyCaseAndExport4DoesNothing) {
  sb::test::TempHome home;
  sb::test::TempDir dir;
  auto r = RunHostScript(dir.path(), "sbkwtest\neXpOrT2\nsbkwtest\n\nsbkwtest\nexport4\nsbkwtest\n_EXPORT2\nsbond\n\n",
                         TestModule());
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(Count(r.out, "TEST: Export2 ran, resource module current"), 2u) << r.out;
  // Enter is "Export": once through the test command, once through sbond.
  EXPECT_EQ(Count(r.out, "TEST: Export ran, resource module current"), 2u) << r.out;
  EXPECT_EQ(Count(r.out, "TEST: dispatcher answered true"), 3u) << r.out;
  EXPECT_EQ(Count(r.out, "TEST: dispatcher answered false"), 1u) << r.out;  // Export4
  EXPECT_EQ(r.out.find(kStackWarning), std::string::npos) << r.out;
}

TEST(SbondCommand, CancellingThePromptRunsNothing) {
  sb::test::TempHome home;
  sb::test::TempDir dir;
  auto r = RunHostScript(dir.path(), "sbkwtest\n^C\n", TestModule());
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("TEST: dispatcher answered false"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find(" ran, resource module"), std::string::npos) << r.out;
}

// ---- sbond: failures, each reported once, the host going on ----
// ("_import2" as the live link's timer types it.)

TEST(SbondCommand, EachFailureIsReportedOnceAndTheHostGoesOn) {
  sb::test::TempHome home;
  sb::test::TempDir dir;
  auto r = RunHostScript(dir.path(),
                         "sbond\nImport\nsbond\nOptions\nsbond\nConnect\nsbond\n_import2\nsbond\nDisconnect\n"
                         "sbond\nExport2\n",
                         TestModule());
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("COM error!\nCode = 80004003\nCode meaning = Invalid pointer\nSource = null\n"
                       "Description = null\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("COM error!\nCode = 80040205\nCode meaning = IDispatch error #5\nSource = TestServer\n"
                       "Description = Refused with number 5.\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("] Ole Error : 0x80020005\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("] Dispatch error : The member refused.\n"), std::string::npos) << r.out;
  // Any other failure: strings 6 and 5 of the resource module.
  EXPECT_NE(r.out.find("[Sheetbond met a problem.] An unexpected error ended the command."), std::string::npos)
      << r.out;
  EXPECT_EQ(Count(r.out, "COM error!"), 2u) << r.out;
  EXPECT_EQ(r.out.find("Error in command"), std::string::npos) << r.out;
  // The host still runs commands afterwards, and the stack was always restored.
  EXPECT_NE(r.out.find("TEST: Export2 ran, resource module current"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find(kStackWarning), std::string::npos) << r.out;
}

// ---- sbond: Toolbar ----

TEST(SbondCommand, ToolbarShowsTheToolbarAndRestoresCmdecho) {
  sb::test::TempHome home;
  sb::test::TempDir dir;
  auto r = RunHostScript(dir.path(), "sbond\nToolbar\nSETVAR\ncmdecho\n\n");
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Toolbar \"Sheetbond\" shown."), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("new value for CMDECHO <1>"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find(kStackWarning), std::string::npos) << r.out;
}

TEST(SbondCommand, ToolbarWithoutTheMenuFileIssuesNoToolbarCommand) {
  sb::test::TempHome home;
  sb::test::TempDir dir;
  for (const char* f : {"sbond17.arx", "sbond17res.dll"}) fs::copy_file(BuildBin() / f, dir.path() / f);
  auto r = RunHostScript(dir.path(), "sbond\nToolbar\nSETVAR\ncmdecho\n\n",
                         {"--no-startup", "--load", (dir.path() / "sbond17.arx").string()});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Cannot load the menu file"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Toolbar \""), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("toolbar name"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("new value for CMDECHO <1>"), std::string::npos) << r.out;
}
