#include "process_start.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "base/trace.h"

extern char** environ;

namespace sb::win {

int StartProgram(const std::vector<std::string>& argv, const std::optional<std::filesystem::path>& directory) {
  if (argv.empty() || argv[0].empty()) return ENOENT;
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return ENOMEM;
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (directory) posix_spawn_file_actions_addchdir_np(&actions, directory->c_str());
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  // glibc reports a failed exec as the spawn's own result.
  const int rc = argv[0].find('/') == std::string::npos
                     ? posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ)
                     : posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (sb::TraceEnabled("win")) {
    std::string line;
    for (const auto& a : argv) line += " [" + a + "]";
    SB_TRACE("win", "start%s: %s", line.c_str(), rc == 0 ? "started" : std::strerror(rc));
  }
  if (rc != 0) return rc;
  // The child is waited for by a thread of its own, so it never lingers as a
  // zombie and no other waitpid of the process is disturbed.
  try {
    std::thread([pid] {
      int status = 0;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // Without a thread the child is reaped by nobody; it has started all the same.
  }
  return 0;
}

}  // namespace sb::win
