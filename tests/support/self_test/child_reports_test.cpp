// A sanitizer report of a process a test started fails that test, also when
// the process writes its streams to /dev/null and outlives the test.
#include <gtest/gtest.h>

#include "testsupport/run_program.h"
#include "testsupport/temp_home.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr const char* kFault = "leak";
constexpr const char* kReport = "ERROR: LeakSanitizer: detected memory leaks";
#elif defined(__SANITIZE_THREAD__)
constexpr const char* kFault = "race";
constexpr const char* kReport = "WARNING: ThreadSanitizer: data race";
#else
constexpr const char* kFault = nullptr;
constexpr const char* kReport = nullptr;
#endif

sb::test::ProgramResult RunProbe(const std::string& fault, const std::string& delay) {
  std::vector<std::string> env{"SB_PROBE_FAULT=" + fault};
  if (!delay.empty()) env.push_back("SB_PROBE_DELAY=" + delay);
  return sb::test::RunProgram(sb::test::BuildBin() / "sbtest_report_probe", {}, {}, std::chrono::seconds(60), env);
}

TEST(ChildReports, CleanChildrenPass) {
  for (const char* delay : {"", "200"}) {
    SCOPED_TRACE(std::string("delay ") + delay);
    sb::test::ProgramResult r = RunProbe("none", delay);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  }
}

TEST(ChildReports, AReportOfAChildFailsItsTest) {
  if (!kFault) GTEST_SKIP() << "a build without a sanitizer reports nothing";
  // Ended before the test returns, and still running when it returns.
  for (const char* delay : {"", "200"}) {
    SCOPED_TRACE(std::string("delay ") + delay);
    sb::test::ProgramResult r = RunProbe(kFault, delay);
    EXPECT_NE(r.exit_code, 0);
    EXPECT_NE(r.out.find("a process started by the test Probe.StartsTheFaultyProgram reported a fault"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(kReport), std::string::npos) << r.out;
  }
}

}  // namespace
