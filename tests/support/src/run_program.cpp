/*
 * Starts a child program with its three standard streams on pipes, feeds it input and collects its
 * output until both output pipes close or the time limit passes. RunProgram builds the argument
 * and environment arrays first, spawns, then serves all pipes from one poll loop and finally reaps
 * the child. Pipe closes whatever descriptors are still open on each way out, including
 * exceptions.
 */
#include "testsupport/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace sb::test {

namespace {
struct Pipe {
  int fd[2] = {-1, -1};
  Pipe() {
    // Close-on-exec keeps the pipe ends out of the child; the dup2 copies on 0, 1 and 2 do not
    // carry the flag and stay open there.
    if (pipe2(fd, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  }
  ~Pipe() {
    for (int f : fd)
      if (f >= 0) close(f);
  }
  void CloseEnd(int i) {
    if (fd[i] >= 0) close(fd[i]);
    // -1 marks the end as closed, which the destructor and the poll loop both test for.
    fd[i] = -1;
  }
};
}  // namespace

SpawnStrings::SpawnStrings(std::vector<std::string> strings) : strings_(std::move(strings)) {
  // The pointers lead into strings_, so its strings must not be changed or reallocated afterwards;
  // the final null ends the array as posix_spawn requires.
  for (std::string& s : strings_) pointers_.push_back(s.data());
  pointers_.push_back(nullptr);
}

SpawnStrings ArgumentVector(const std::filesystem::path& program, const std::vector<std::string>& args) {
  std::vector<std::string> all{program.string()};
  all.insert(all.end(), args.begin(), args.end());
  return SpawnStrings(std::move(all));
}

SpawnStrings EnvironmentWith(const std::vector<std::string>& extra) {
  auto replaced = [&](const char* variable) {
    for (const std::string& e : extra) {
      std::size_t name = e.find('=');
      // The comparison includes the "=", so an extra "A=1" replaces "A=0" but leaves "AB=0" alone.
      // Entries must have the form NAME=value.
      if (std::strncmp(variable, e.c_str(), name + 1) == 0) return true;
    }
    return false;
  };
  std::vector<std::string> all;
  for (char** e = environ; *e; ++e)
    if (!replaced(*e)) all.emplace_back(*e);
  all.insert(all.end(), extra.begin(), extra.end());
  return SpawnStrings(std::move(all));
}

ProgramResult RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const std::string& input, std::chrono::milliseconds limit,
                         const std::vector<std::string>& extra_env) {
  Pipe in, out, err;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in.fd[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out.fd[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err.fd[1], 2);

  const SpawnStrings argv = ArgumentVector(program, args);
  const SpawnStrings envp = EnvironmentWith(extra_env);

  pid_t pid = 0;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.get(), envp.get());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + program.string() + ": " + std::strerror(rc));
  // The parent drops the child's ends; while it held a write end of out or err itself, reading
  // would never reach end of file.
  in.CloseEnd(0);
  out.CloseEnd(1);
  err.CloseEnd(1);

  ProgramResult result;
  std::size_t written = 0;
  // With nothing to send, closing at once lets the child see end of file on its standard input.
  if (input.empty()) in.CloseEnd(1);
  auto deadline = std::chrono::steady_clock::now() + limit;
  // A child that stops reading then makes write fail with EPIPE instead of killing the test
  // process. The setting stays in force for the whole process.
  signal(SIGPIPE, SIG_IGN);
  while (out.fd[0] >= 0 || err.fd[0] >= 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(pid, SIGKILL);
      result.timed_out = true;
      break;
    }
    pollfd fds[3];
    int n = 0;
    // Closed pipes are left out of fds, so positions shift from round to round; -1 means not
    // polled this time.
    int idx_out = -1, idx_err = -1, idx_in = -1;
    if (out.fd[0] >= 0) { idx_out = n; fds[n++] = {out.fd[0], POLLIN, 0}; }
    if (err.fd[0] >= 0) { idx_err = n; fds[n++] = {err.fd[0], POLLIN, 0}; }
    if (in.fd[1] >= 0) { idx_in = n; fds[n++] = {in.fd[1], POLLOUT, 0}; }
    if (poll(fds, n, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    char buf[65536];
    auto drain = [&](int idx, Pipe& p, std::string& sink) {
      // A hang-up alone also leads to a read, which returns 0 at end of file and so closes the
      // pipe.
      if (idx < 0 || !(fds[idx].revents & (POLLIN | POLLHUP | POLLERR))) return;
      ssize_t got = read(p.fd[0], buf, sizeof buf);
      if (got > 0) sink.append(buf, static_cast<std::size_t>(got));
      else p.CloseEnd(0);
    };
    drain(idx_out, out, result.out);
    drain(idx_err, err, result.err);
    if (idx_in >= 0 && (fds[idx_in].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t put = write(in.fd[1], input.data() + written, input.size() - written);
      if (put > 0) written += static_cast<std::size_t>(put);
      // Closing after the last byte signals end of input; a failed write ends the feeding, but
      // output is still collected.
      if (put <= 0 || written == input.size()) in.CloseEnd(1);
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal reports 128 plus its number, as shells do: SIGKILL, 9, gives 137.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

std::filesystem::path SystemPython() { return "/usr/bin/python3"; }

}  // namespace sb::test
