// The interactive command line on a terminal: while it waits for a key the
// main thread's timers run, and the input they send runs at once; Ctrl+C
// cancels a prompt.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "testsupport/temp_home.h"

namespace {

class Terminal {
 public:
  explicit Terminal(const std::vector<std::string>& args) {
    pid_ = forkpty(&fd_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
  }
  ~Terminal() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) close(fd_);
  }
  bool started() const { return pid_ > 0; }
  void Type(const std::string& keys) { ASSERT_EQ(write(fd_, keys.data(), keys.size()), ssize_t(keys.size())); }
  // Reads until text appears in the output after the previous match, or the
  // time is up (the machine may be busy: generous, but bounded).
  bool WaitFor(const std::string& text, std::chrono::seconds limit = std::chrono::seconds(20)) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (out_.find(text, mark_) == std::string::npos) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char buf[4096];
      ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) return out_.find(text, mark_) != std::string::npos;
      out_.append(buf, static_cast<size_t>(n));
    }
    mark_ = out_.find(text, mark_) + text.size();
    return true;
  }
  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    exited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  const std::string& out() const { return out_; }

 private:
  int fd_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  std::string out_;
  size_t mark_ = 0;
};

TEST(TerminalSession, TimersRunWhileWaitingForAKeyAndCtrlCCancels) {
  sbtest::TempHome home;
  auto bin = sbtest::BuildBin();
  Terminal t({(bin / "sbcad").string(), "--no-startup", "--load", (bin / "testmod.arx").string()});
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.WaitFor("Command: ")) << t.out();
  t.Type("ttimer\r");
  ASSERT_TRUE(t.WaitFor("TESTMOD: timer started")) << t.out();
  // Nobody types: the timer fires from the loop that waits for the key, and
  // the text it sends runs as if typed.
  ASSERT_TRUE(t.WaitFor("TESTMOD: tick quiescent=1")) << t.out();
  ASSERT_TRUE(t.WaitFor("(tmod_add 40 2)")) << t.out();
  ASSERT_TRUE(t.WaitFor("42")) << t.out();
  ASSERT_TRUE(t.WaitFor("Command: ")) << t.out();
  t.Type("tkw\r");
  ASSERT_TRUE(t.WaitFor("<Export>: ")) << t.out();
  t.Type("\x03");  // Ctrl+C
  ASSERT_TRUE(t.WaitFor("TESTMOD: kword rc=-5002")) << t.out();
  ASSERT_TRUE(t.WaitFor("*Cancel*")) << t.out();
  t.Type("quit\r");
  ASSERT_TRUE(t.WaitFor("TESTMOD: unload")) << t.out();
  EXPECT_EQ(t.Wait(), 0);
}

}  // namespace
