// The main of every test program: GoogleTest, plus the check that the
// processes the tests started reported no sanitizer fault (see
// testsupport/child_reports.h). Under ctest each test is a program run of
// its own, so a report found here belongs to that one test.
#include <gtest/gtest.h>

#include <cstdio>

#include "testsupport/child_reports.h"

namespace {

// Long enough for a server asked to quit to finish its exit checks on a busy
// machine; only a process that outlives its test waits it out.
constexpr std::chrono::seconds kGrace{10};

class ChildReportCheck final : public ::testing::Environment {
 public:
  void SetUp() override { sbtest::BeginChildReports(); }

  // After every suite's tear-down, so that servers a suite shares have ended.
  void TearDown() override {
    std::vector<std::string> lingering;
    const std::vector<sbtest::ChildReport> reports = sbtest::TakeChildReports(kGrace, &lingering);
    for (const std::string& process : lingering)
      std::fprintf(stderr, "test harness: process %s was still running after the tests; ended it\n", process.c_str());
    for (const sbtest::ChildReport& report : reports)
      ADD_FAILURE() << "a process started by this test reported a fault (" << report.file.filename().string()
                    << "):\n"
                    << report.text;
    sbtest::EndChildReports();
  }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new ChildReportCheck);  // owned by GoogleTest
  return RUN_ALL_TESTS();
}
