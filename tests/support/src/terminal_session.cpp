/*
 * Runs a program on a pseudo-terminal, so that it sees a terminal on all three standard streams,
 * and plays the person at the keyboard. Type sends lines, while ReadSome gathers whatever the
 * program prints into one growing output that WaitFor searches. Output is read only inside WaitFor
 * and WaitEnd, so a test has to call one of them to see anything new. If setup fails no pid is
 * set, and WaitEnd then returns -1.
 */
#include "testsupport/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "testsupport/run_program.h"

namespace sb::test {

TerminalSession::TerminalSession(const std::filesystem::path& program, const std::vector<std::string>& args) {
  // O_CLOEXEC keeps the child from inheriting this side; holding a copy, it would never see the
  // hang-up when the destructor closes ours.
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
  char slave[128] = {};
  if (ptsname_r(master_, slave, sizeof slave) != 0) return;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, slave, O_RDWR | O_NOCTTY, 0);
  posix_spawn_file_actions_adddup2(&actions, 0, 1);
  posix_spawn_file_actions_adddup2(&actions, 0, 2);

  const SpawnStrings argv = ArgumentVector(program, args);
  const SpawnStrings envp = EnvironmentWith({"TERM=dumb"});

  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.get(), envp.get()) == 0) pid_ = pid;
  posix_spawn_file_actions_destroy(&actions);
}

TerminalSession::~TerminalSession() {
  // Closing comes before the wait: the hang-up is what tells the program its terminal has gone. It
  // then gets 100 looks 50 ms apart, about five seconds, before SIGKILL.
  if (master_ >= 0) close(master_);
  master_ = -1;
  if (pid_ <= 0 || reaped_) return;
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(pid_, SIGKILL);
  (void)waitpid(pid_, nullptr, 0);
}

void TerminalSession::Type(const std::string& line) {
  // Enter on a terminal sends a carriage return, not a newline.
  const std::string typed = line + "\r";
  std::size_t done = 0;
  while (master_ >= 0 && done < typed.size()) {
    ssize_t n = write(master_, typed.data() + done, typed.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

bool TerminalSession::ReadSome(int ms) {
  if (master_ < 0) return false;
  pollfd p{master_, POLLIN, 0};
  int ready = poll(&p, 1, ms);
  // True means the terminal can still be read, not that text arrived; an interrupted or timed-out
  // poll also returns it.
  if (ready < 0) return errno == EINTR;
  if (ready == 0) return true;
  char buffer[4096];
  ssize_t n = read(master_, buffer, sizeof buffer);
  if (n < 0 && errno == EINTR) return true;
  // EIO: every holder of the terminal's other side has gone.
  if (n <= 0) return false;
  output_.append(buffer, static_cast<std::size_t>(n));
  return true;
}

bool TerminalSession::WaitFor(const std::string& text, std::chrono::milliseconds limit, std::size_t count) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // Counts over all output since the start, not since this call, so waiting for a second prompt
  // needs a count of 2.
  while (Occurrences(output_, text) < count) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !ReadSome(static_cast<int>(std::min<long long>(left.count(), 100)))) return false;
  }
  return true;
}

int TerminalSession::WaitEnd(std::chrono::milliseconds limit) {
  if (pid_ <= 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  for (;;) {
    (void)ReadSome(20);
    // The read before each look keeps a program that is blocked on a full terminal moving towards
    // its exit.
    pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid_, SIGKILL);
      (void)waitpid(pid_, nullptr, 0);
      reaped_ = true;
      return -1;
    }
  }
  reaped_ = true;
  // Text printed just before the exit may still be buffered, so it is drained until nothing is
  // waiting.
  while (ReadSome(0) && master_ >= 0) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) break;
  }
  // Death by signal is reported as a shell does: SIGKILL, 9, gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::size_t Occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  // Matches do not overlap: "aa" is found once in "aaa" and twice in "aaaa".
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

}  // namespace sb::test
