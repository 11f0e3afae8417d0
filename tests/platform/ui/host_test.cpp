// The framework inside sbcad: a batch script drives a module's dialog.
#include <gtest/gtest.h>

#include "testsupport/run_program.h"
#include "testsupport/temp_home.h"

namespace {

using sb::test::BuildBin;

TEST(FrameworkInHost, BatchScriptDrivesTheDialogAndGivesBackTheClosingLine) {
  sb::test::TempHome home;
  sb::test::TempDir dir;
  auto script = dir.path() / "run.scr";
  sb::test::WriteFile(script,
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
  auto run = sb::test::RunProgram(
      BuildBin() / "sbcad", {"--no-startup", "--load", (BuildBin() / "uitestmod.arx").string(), "-b", script.string()},
      {}, std::chrono::seconds(60));
  const std::string& out = run.out;
  EXPECT_NE(out.find("Please enter an integer between 1 and 65536."), std::string::npos) << out;
  // The box is in the transcript before the line that answers it.
  EXPECT_LT(out.find("[sbcad] Please enter an integer"), out.find("~answer IDOK")) << out;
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
  sb::test::TempHome home;
  // Standard input is not a terminal here: the person's lines come from it
  // all the same.
  auto run = sb::test::RunProgram(BuildBin() / "sbcad",
                                {"--no-startup", "--load", (BuildBin() / "uitestmod.arx").string()},
                                "uidlg\n"
                                "text 120 0\n"
                                "ok\n"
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
  EXPECT_LT(shown, out.find("Dialog \"Framework test\"> "));
  EXPECT_NE(out.find("[sbcad] (warning) Please enter an integer between 1 and 65536."), std::string::npos) << out;
  EXPECT_NE(out.find("  120 edit \"42\" enabled"), std::string::npos) << out;
  // The empty line is Enter: OK.
  EXPECT_NE(out.find("UITEST: result 1 radio 2 flag 1 number 42"), std::string::npos) << out;
  EXPECT_NE(out.find("UITEST: result 2 radio 0 flag 0 number 5"), std::string::npos) << out;
}

// A line the dialog refuses ends a run whose input is not a person's, as a
// refused command does; the dialog is cancelled and nothing of it is kept.
TEST(FrameworkInHost, ARefusedDialogLineFailsTheRunAndCommitsNothing) {
  sb::test::TempHome home;
  sb::test::TempDir dir;
  const std::string module = (BuildBin() / "uitestmod.arx").string();
  struct Case {
    const char* script;
    const char* reason;
  } cases[] = {
      {"uidlg\n~check 110 1\n~frobnicate\n~ok\n", "unknown action ~frobnicate"},
      {"uidlg\n~check 110 1\n~check 999 1\n~ok\n", "no control 999"},
      {"uidlg\n~check 110 1\n~Check 110 2\n~ok\n", "check takes an id and 0 or 1"},
      // A validation that refuses the Enter the end of the script gives.
      {"uidlg\n~check 110 1\n~text 120 0\n", "OK was refused; the dialog is cancelled"},
  };
  for (const Case& c : cases) {
    auto script = dir.path() / "run.scr";
    sb::test::WriteFile(script, c.script);
    auto run = sb::test::RunProgram(BuildBin() / "sbcad", {"--no-startup", "--load", module, "-b", script.string()}, {},
                                  std::chrono::seconds(60));
    EXPECT_EQ(run.exit_code, 1) << c.script << run.out;
    EXPECT_NE(run.err.find(std::string("refused input: ") + c.reason), std::string::npos) << c.script << run.err;
    EXPECT_NE(run.out.find("UITEST: result 2 "), std::string::npos) << c.script << run.out;  // cancelled
    EXPECT_EQ(run.out.find("UITEST: result 1 "), std::string::npos) << c.script << run.out;
  }
  // At the console over a pipe as well; upper case is no refusal.
  auto piped = sb::test::RunProgram(BuildBin() / "sbcad", {"--no-startup", "--load", module},
                                  "uidlg\nCHECK 110 1\nfrobnicate\nok\n", std::chrono::seconds(60));
  EXPECT_EQ(piped.exit_code, 1) << piped.out;
  EXPECT_NE(piped.out.find("UITEST: result 2 "), std::string::npos) << piped.out;
  EXPECT_NE(piped.out.find("Dialog: unknown action ~frobnicate"), std::string::npos) << piped.out;
}

}  // namespace
