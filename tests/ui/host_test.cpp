// The framework inside sbcad: a batch script drives a module's dialog.
#include <gtest/gtest.h>

#include "testsupport/run_program.h"
#include "testsupport/temp_home.h"

namespace {

using sbtest::BuildBin;

TEST(FrameworkInHost, BatchScriptDrivesTheDialogAndGivesBackTheClosingLine) {
  sbtest::TempHome home;
  sbtest::TempDir dir;
  auto script = dir.path() / "run.scr";
  sbtest::WriteFile(script,
                    "uidlg\n"
                    "~text 120 0\n"
                    "~ok\n"
                    "~answer IDOK\n"
                    "~text 120 77\n"
                    "~click 102\n"
                    "~check 110 1\n"
                    "~show\n"
                    "uidlg\n"
                    "~cancel\n"
                    "uidlg\n");
  auto run = sbtest::RunProgram(BuildBin() / "sbcad",
                                {"--no-startup", "--load", (BuildBin() / "uitestmod.arx").string(), "-b", script.string()},
                                {}, std::chrono::seconds(60));
  const std::string& out = run.out;
  EXPECT_NE(out.find("Please enter an integer between 1 and 65536."), std::string::npos) << out;
  EXPECT_NE(out.find("120 edit \"77\" enabled"), std::string::npos) << out;
  // The line "uidlg" closed the first dialog with OK and ran the command.
  EXPECT_NE(out.find("UITEST: result 1 radio 2 flag 1 number 77"), std::string::npos) << out;
  EXPECT_NE(out.find("UITEST: result 2 radio 0 flag 0 number 5"), std::string::npos) << out;
  // The last dialog met the end of the script: Enter.
  size_t last = out.rfind("UITEST: result");
  ASSERT_NE(last, std::string::npos);
  EXPECT_EQ(out.compare(last, 20, "UITEST: result 1 rad"), 0) << out;
}

}  // namespace
