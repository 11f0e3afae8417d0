// The windowed backend on a real X server: the check-box test of the
// options dialog (dialog_windows_test) run again under Xvfb with the
// toolkit's X11 platform instead of the offscreen one. Skipped, and said
// so, where no X server can be started.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/run_program.h"
#include "testsupport/x_server.h"

namespace {

using sb::test::XServer;

TEST(WindowedOnX, TheOptionsCheckBoxClickIsSavedUnderARealXServer) {
  XServer server;
  if (server.display().empty()) GTEST_SKIP() << "no X server could be started (Xvfb missing or refused): not run";
  const char* bin = std::getenv("SB_BUILD_BIN");
  ASSERT_NE(bin, nullptr);
  auto run = sb::test::RunProgram(
      std::string(bin) + "/dialog_windows_test",
      {"--gtest_filter=DialogWindows.ACheckBoxClickedInTheOptionsIsSavedOnOk"}, {}, std::chrono::seconds(60),
      // The sanitizer builds' count of the toolkit's suppressed leaks is no fault of it.
      {"DISPLAY=" + server.display(), "QT_QPA_PLATFORM=xcb", "LSAN_OPTIONS=print_suppressions=0"});
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.out;
}

}  // namespace
