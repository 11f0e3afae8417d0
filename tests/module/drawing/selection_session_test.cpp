// Selection and collection inside a host session, as an export runs them:
// sbcad with the drawtest module, on a drawing made with ezdxf.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/run_program.h"
#include "testsupport/temp_home.h"

namespace {

using sb::test::BuildBin;
using sb::test::RunProgram;
using testing::HasSubstr;
using testing::Not;

class SelectionSession : public testing::Test {
 protected:
  void SetUp() override { Make({}); }

  void Make(std::vector<std::string> options) {
    drawing_ = (dir_.path() / "refs.dxf").string();
    options.insert(options.begin(),
                   {(sb::test::SourceDir() / "tests/module/drawing/make_selection_drawing.py").string(), drawing_});
    auto made = RunProgram(sb::test::SystemPython(), options);
    ASSERT_EQ(made.exit_code, 0) << made.err;
    std::istringstream lines(made.out);
    std::string name, handle;
    h_.clear();
    while (lines >> name >> handle) h_[name] = handle;
    ASSERT_EQ(h_.size(), options.size() == 2 ? 7u : 8u);
  }

  sb::test::ProgramResult Run(const std::string& script) {
    auto file = dir_.path() / "run.scr";
    sb::test::WriteFile(file, script);
    return RunProgram(BuildBin() / "sbcad",
                      {"--no-startup", "--load", (BuildBin() / "drawtest.arx").string(), "-b", file.string(),
                       drawing_},
                      {}, std::chrono::seconds(60), {"SHEETBOND_MSGBOX=headless"});
  }

  sb::test::TempHome home_;
  sb::test::TempDir dir_;
  std::string drawing_;
  std::map<std::string, std::string> h_;
};

TEST_F(SelectionSession, PickFirstIsTakenWithoutAPromptAndOnlyReferencesPass) {
  // SELECT leaves a pick-first set of a3, a1, the line and a2, in that order.
  auto r = Run("select\n" + h_["a3"] + "\n" + h_["a1"] + "\n" + h_["line"] + "\n" + h_["a2"] + "\n\n" +
               "tdsel\ntdcollect\nA\ntdcollect\nB\n");
  ASSERT_EQ(r.exit_code, 0) << r.err << r.out;
  EXPECT_THAT(r.out, HasSubstr("Command: tdsel\nDRAWTEST: selected 3\nDRAWTEST: ids " + h_["a3"] + " " + h_["a1"] +
                               " " + h_["a2"] + "\n"));
  // The references of A in the drawing's order, a4 not selected; none of B.
  EXPECT_THAT(r.out, HasSubstr("DRAWTEST: refs " + h_["a1"] + " " + h_["a2"] + " " + h_["a3"] + "\n"));
  EXPECT_THAT(r.out, HasSubstr("Block name: B\nDRAWTEST: refs\n"));
}

TEST_F(SelectionSession, WithoutPickFirstThePersonSelectsOrCancels) {
  auto r = Run("tdsel\n" + h_["line"] + "\n" + h_["b2"] + "\n\n" +
               "tdcollect\nB\ntdcollect\nA\n"
               "tdclear\ntdcollect\nA\n"
               "tdsel\n\n");
  ASSERT_EQ(r.exit_code, 0) << r.err << r.out;
  EXPECT_THAT(r.out, HasSubstr("Command: tdsel\nSelect objects: " + h_["line"]));
  EXPECT_THAT(r.out, HasSubstr("DRAWTEST: selected 1\nDRAWTEST: ids " + h_["b2"] + "\n"));
  EXPECT_THAT(r.out, HasSubstr("Block name: B\nDRAWTEST: refs " + h_["b2"] + "\n"));
  EXPECT_THAT(r.out, HasSubstr("Block name: A\nDRAWTEST: refs\n"));
  // With the selection emptied, every reference of A.
  EXPECT_THAT(r.out, HasSubstr("DRAWTEST: refs " + h_["a1"] + " " + h_["a2"] + " " + h_["a3"] + " " + h_["a4"] +
                               "\n"));
  // Enter at once: nothing selected.
  EXPECT_THAT(r.out, HasSubstr("DRAWTEST: selected 0\n"));
  EXPECT_THAT(r.out, Not(HasSubstr("selected 2")));
}

TEST_F(SelectionSession, AllAndWindowsLeaveReferencesOnFrozenLayers) {
  Make({"--frozen"});
  auto r = Run("tdsel\nALL\n\ntdclear\ntdsel\nW\n0,-1\n50,1\n\n");
  ASSERT_EQ(r.exit_code, 0) << r.err << r.out;
  EXPECT_THAT(r.out, HasSubstr("DRAWTEST: selected 6\n"));
  EXPECT_THAT(r.out, HasSubstr("DRAWTEST: selected 5\n"));
  EXPECT_THAT(r.out, Not(HasSubstr(h_["af"] + " "))) << h_["af"];
  EXPECT_THAT(r.out, Not(HasSubstr(h_["af"] + "\n"))) << h_["af"];
}

}  // namespace
