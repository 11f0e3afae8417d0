#pragma once
// Sanitizer reports of the processes a test starts. A server started by
// activation writes its standard streams to /dev/null and may outlive the
// program that started it, so its address, leak, undefined-behaviour or
// thread report would be lost. The test program instead points every process
// it starts at a folder of its own (log_path in ASAN_OPTIONS, UBSAN_OPTIONS
// and TSAN_OPTIONS, after the options the caller set) and, once its tests
// are done, waits for those processes and fails when a report is there.
//
// The processes of the run are the ones of this program's process group
// whose environment names the folder (kChildReportsVariable): that includes
// servers started by a program the test started, which are not the test's
// children once that program ends. A process that leaves the group (setsid)
// is not waited for; a report it wrote by the check still counts. Every file
// in the folder is a fault: options that make the sanitizers write more than
// their reports (verbosity=1) fail each test that starts a program.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace sb::test {

inline constexpr const char kChildReportsVariable[] = "SB_TEST_CHILD_REPORTS";

struct ChildReport {
  std::filesystem::path file;  // FOLDER/report.PID
  std::string text;
};

// Makes the folder and sets the variables, for every process started from
// here on. Call once, before anything is started; a second call is a no-op.
void BeginChildReports();

// Waits up to `grace` for the processes of the run to end by themselves, then
// ends the rest (SIGTERM, which lets a server exit cleanly and so still run
// its leak check; SIGKILL when that does not end it) and answers the reports
// written since the last call, removing them. `lingering` receives the
// command lines of the processes that had to be ended.
std::vector<ChildReport> TakeChildReports(std::chrono::milliseconds grace,
                                          std::vector<std::string>* lingering = nullptr);

// Removes the folder (the check is done).
void EndChildReports();

}  // namespace sb::test
