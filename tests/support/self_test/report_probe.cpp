// A test program the harness test runs: its one test starts
// sbtest_sanitizer_fault as a server is started, its streams on /dev/null,
// and may return before that process ends.
//   SB_PROBE_FAULT  leak, race or none
//   SB_PROBE_DELAY  milliseconds the fault waits; the test does not wait for it
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "testsupport/run_program.h"
#include "testsupport/temp_home.h"

extern char** environ;

TEST(Probe, StartsTheFaultyProgram) {
  const char* fault = std::getenv("SB_PROBE_FAULT");
  const char* delay = std::getenv("SB_PROBE_DELAY");
  ASSERT_NE(fault, nullptr);
  const std::filesystem::path program = sb::test::BuildBin() / "sbtest_sanitizer_fault";
  std::vector<std::string> args{fault};
  if (delay) args.push_back(delay);
  const sb::test::SpawnStrings argv = sb::test::ArgumentVector(program, args);
  posix_spawn_file_actions_t streams;
  posix_spawn_file_actions_init(&streams);
  for (int fd : {0, 1, 2}) posix_spawn_file_actions_addopen(&streams, fd, "/dev/null", fd ? O_WRONLY : O_RDONLY, 0);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, program.c_str(), &streams, nullptr, argv.get(), environ);
  posix_spawn_file_actions_destroy(&streams);
  ASSERT_EQ(rc, 0);
  if (!delay) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
  }
}
