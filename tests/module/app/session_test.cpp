// The module in the host program, as a person runs it: sbcad -b with the
// startup list naming sbond17.arx.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testsupport/host_script.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_home.h"

namespace fs = std::filesystem;
using sb::test::BuildBin;
using sb::test::RunHostScript;

namespace {

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

const std::string kMenuLoaded = "Menu group \"SBOND17\" loaded";

}  // namespace

TEST(AppSession, LoadsBesideItsResourceModuleAndPutsTheMenuBeforeHelp) {
  sb::test::TempHome home;
  sb::test::TempDir dir;
  auto r = RunHostScript(dir.path(), "ARX\n?\nMENUBAR\n");
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("Cannot load"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("sbond17.arx"), std::string::npos) << r.out;
  EXPECT_EQ(Count(r.out, kMenuLoaded), 1u) << r.out;
  // Eleven host menus: the pull-down goes in at 10, before Help.
  EXPECT_NE(r.out.find("10  Sheetbond  (SBOND17.pop1)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("11  Help"), std::string::npos) << r.out;
}

TEST(AppSession, RefusesToLoadWithoutItsResourceModuleAndTheHostGoesOn) {
  sb::test::TempHome home;
  sb::test::TempDir dir;
  fs::path lone = dir.path() / "lone";
  fs::create_directories(lone);
  fs::copy_file(BuildBin() / "sbond17.arx", lone / "sbond17.arx");
  auto r = RunHostScript(dir.path(), "ARX\n?\n", {"--no-startup", "--load", (lone / "sbond17.arx").string()});
  // The script runs on without the module; the run's status tells it failed.
  ASSERT_EQ(r.exit_code, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("Cannot load \"" + (lone / "sbond17.arx").string() + "\": the module refused to attach."),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("No applications loaded."), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find(kMenuLoaded), std::string::npos) << r.out;
}

TEST(AppSession, ConnectWithoutASpreadsheetSaysTheLinkStaysOff) {
  sb::test::TempHome home;
  sb::test::TempDir dir;
  auto r = RunHostScript(dir.path(), "sbond\nConnect\n");
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("\nNo spreadsheet application is running; the live link stays off.\n"), std::string::npos)
      << r.out;
}

TEST(AppSession, EveryDrawingDefinesTheLispFunctionAndTheMenuLoadsOnce) {
  sb::test::TempHome home;
  sb::test::TempDir dir;
  fs::copy_file(sb::test::SourceDir() / "samples/site-plan.dxf", dir.path() / "a.dxf");
  fs::copy_file(sb::test::SourceDir() / "samples/site-plan.dxf", dir.path() / "b.dxf");
  // Each drawing's queued "(C:init_sbond)" and the calls below would end the
  // batch run with a LISP error if a drawing lacked the definition.
  auto r = RunHostScript(dir.path(), "(C:init_sbond)\nNEW\n(C:init_sbond)\n",
                         {(dir.path() / "a.dxf").string(), (dir.path() / "b.dxf").string()});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(Count(r.out, kMenuLoaded), 1u) << r.out;
  EXPECT_EQ(r.out.find("no function definition"), std::string::npos) << r.out;
}

TEST(AppSession, TypedInitSbondRunsTheMenuLoader) {
  sb::test::TempHome home;
  sb::test::TempDir dir;
  auto r = RunHostScript(dir.path(), "MENUUNLOAD\nSBOND17\nINIT_SBOND\nINIT_SBOND\nMENUBAR\n");
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  // At the drawing's load, then once more after the unload; the second
  // INIT_SBOND finds the group loaded.
  EXPECT_EQ(Count(r.out, kMenuLoaded), 2u) << r.out;
  EXPECT_EQ(Count(r.out, "(SBOND17.pop1)"), 1u) << r.out;
}

TEST(AppSession, AMissingMenuFileLeavesTheGroupUnloadedAndTheVariablesAsTheyWere) {
  sb::test::TempHome home;
  sb::test::TempDir dir;
  for (const char* f : {"sbond17.arx", "sbond17res.dll"}) fs::copy_file(BuildBin() / f, dir.path() / f);
  auto r = RunHostScript(dir.path(), "SETVAR\ncmdecho\n\nSETVAR\ncmddia\n\n",
                         {"--no-startup", "--load", (dir.path() / "sbond17.arx").string()});
  EXPECT_EQ(r.out.find(kMenuLoaded), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Cannot load the menu file \"" + (dir.path() / "sbmenu17.cui").string() + "\""),
            std::string::npos)
      << r.out;
  // Both were 1 before the loader set them to 0.
  EXPECT_NE(r.out.find("new value for CMDECHO <1>"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("new value for CMDDIA <1>"), std::string::npos) << r.out;
}
