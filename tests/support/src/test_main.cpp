// The main of every test program: GoogleTest, plus the check that the
// processes the tests started reported no sanitizer fault (see
// testsupport/child_reports.h). Under ctest each test is a program run of
// its own, so a report found here belongs to that one test.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "testsupport/child_reports.h"

namespace {

// Long enough for a server asked to quit to finish its exit checks on a busy
// machine; only a process that outlives its test waits it out.
constexpr std::chrono::seconds kGrace{10};

// "Suite.Test" when one test ran (as under ctest), else a count.
std::string TestsThatRan() {
  const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
  std::string one;
  int count = 0;
  for (int s = 0; s < unit.total_test_suite_count(); ++s) {
    const ::testing::TestSuite& suite = *unit.GetTestSuite(s);
    for (int t = 0; t < suite.total_test_count(); ++t) {
      const ::testing::TestInfo& test = *suite.GetTestInfo(t);
      if (!test.should_run()) continue;
      ++count;
      one = std::string(test.test_suite_name()) + "." + test.name();
    }
  }
  return count == 1 ? "the test " + one : "one of the " + std::to_string(count) + " tests of this run";
}

class ChildReportCheck final : public ::testing::Environment {
 public:
  void SetUp() override { sb::test::BeginChildReports(); }

  // After every suite's tear-down, so that servers a suite shares have ended.
  void TearDown() override {
    std::vector<std::string> lingering;
    const std::vector<sb::test::ChildReport> reports = sb::test::TakeChildReports(kGrace, &lingering);
    for (const std::string& process : lingering)
      std::fprintf(stderr, "test harness: process %s was still running after the tests; ended it\n", process.c_str());
    const std::string by = TestsThatRan();
    for (const sb::test::ChildReport& report : reports)
      ADD_FAILURE() << "a process started by " << by << " reported a fault (" << report.file.filename().string()
                    << "):\n"
                    << report.text;
    sb::test::EndChildReports();
  }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new ChildReportCheck);  // owned by GoogleTest
  return RUN_ALL_TESTS();
}
