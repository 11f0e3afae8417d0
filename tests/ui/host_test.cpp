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

TEST(FrameworkInHost, ConsoleShowsTheDialogAndTakesActionsAtTheDialogPrompt) {
  sbtest::TempHome home;
  // Standard input is not a terminal here: the person's lines come from it
  // all the same.
  auto run = sbtest::RunProgram(BuildBin() / "sbcad",
                                {"--no-startup", "--load", (BuildBin() / "uitestmod.arx").string()},
                                "uidlg\n"
                                "text 120 0\n"
                                "ok\n"
                                "frobnicate\n"
                                "~text 120 42\n"
                                "click 102\n"
                                "check 110 1\n"
                                "show\n"
                                "\n"
                                "uidlg\n"
                                "cancel\n"
                                "quit\n",
                                std::chrono::seconds(60));
  const std::string& out = run.out;
  EXPECT_EQ(run.exit_code, 0) << out << run.err;
  // The dialog is shown as ~show prints it before the first prompt.
  size_t shown = out.find("dialog 200 \"Framework test\"\n  100 radio \"Alpha\" enabled focused checked\n");
  ASSERT_NE(shown, std::string::npos) << out;
  EXPECT_LT(shown, out.find("Dialog> "));
  EXPECT_NE(out.find("[sbcad] Please enter an integer between 1 and 65536."), std::string::npos) << out;
  // A line that is no action is reported and the prompt asks again.
  EXPECT_NE(out.find("Dialog: unknown action ~frobnicate\nDialog> "), std::string::npos) << out;
  EXPECT_NE(out.find("  120 edit \"42\" enabled"), std::string::npos) << out;
  // The empty line is Enter: OK.
  EXPECT_NE(out.find("UITEST: result 1 radio 2 flag 1 number 42"), std::string::npos) << out;
  EXPECT_NE(out.find("UITEST: result 2 radio 0 flag 0 number 5"), std::string::npos) << out;
}

}  // namespace
