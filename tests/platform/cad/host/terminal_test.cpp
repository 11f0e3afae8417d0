// The interactive command line on a terminal: while it waits for a key the
// main thread's timers run, and the input they send runs at once, leaving
// what the person typed in place; Ctrl+C and Esc cancel a prompt and a
// dialog; Ctrl+D asks about unsaved changes as QUIT does.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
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
  sb::test::TempHome home;
  auto bin = sb::test::BuildBin();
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

std::vector<std::string> Host(const std::string& module, const std::vector<std::string>& rest = {}) {
  auto bin = sb::test::BuildBin();
  std::vector<std::string> args{(bin / "sbcad").string(), "--no-startup", "--load", (bin / module).string()};
  args.insert(args.end(), rest.begin(), rest.end());
  return args;
}

TEST(TerminalSession, EscCancelsAtEveryPromptAndTheArrowKeysStillEdit) {
  sb::test::TempHome home;
  Terminal t(Host("testmod.arx"));
  ASSERT_TRUE(t.WaitFor("Command: ")) << t.out();
  t.Type("ab\x1b");  // typed text and Esc at "Command: "
  ASSERT_TRUE(t.WaitFor("*Cancel*")) << t.out();
  ASSERT_TRUE(t.WaitFor("Command: ")) << t.out();
  // Left arrow twice: the "t" goes in front; the line is "tkw".
  t.Type("kw\x1b[D\x1b[Dt\r");
  ASSERT_TRUE(t.WaitFor("<Export>: ")) << t.out();
  t.Type("\x1b");
  ASSERT_TRUE(t.WaitFor("TESTMOD: kword rc=-5002")) << t.out();
  ASSERT_TRUE(t.WaitFor("*Cancel*")) << t.out();
  EXPECT_EQ(t.out().find("Unknown command"), std::string::npos) << t.out();
  // F1 at "Command: " is HELP, as the host's own message says.
  t.Type("\x1bOP");
  ASSERT_TRUE(t.WaitFor("Commands (type a name at")) << t.out();
  t.Type("quit\r");
  EXPECT_EQ(t.Wait(), 0);
}

TEST(TerminalSession, EscCancelsADialogAndItsPromptNamesIt) {
  sb::test::TempHome home;
  Terminal t(Host("uitestmod.arx"));
  ASSERT_TRUE(t.WaitFor("Command: ")) << t.out();
  t.Type("uidlg\r");
  ASSERT_TRUE(t.WaitFor("Dialog \"Framework test\"> ")) << t.out();
  t.Type("check 110 1\r");
  ASSERT_TRUE(t.WaitFor("110 check \"Flag\" enabled focused checked")) << t.out();  // shown again, changed
  t.Type("\x1b");
  ASSERT_TRUE(t.WaitFor("UITEST: result 2 ")) << t.out();
  t.Type("quit\r");
  EXPECT_EQ(t.Wait(), 0);
}

TEST(TerminalSession, SentInputLeavesTheTypedTextAndEnterRepeatsThePersonsCommand) {
  sb::test::TempHome home;
  Terminal t(Host("testmod.arx"));
  ASSERT_TRUE(t.WaitFor("Command: ")) << t.out();
  // The timer's text arrives while "tkw" is half typed.
  t.Type("ttimer\rtk");
  ASSERT_TRUE(t.WaitFor("42")) << t.out();
  t.Type("w\r");
  ASSERT_TRUE(t.WaitFor("<Export>: ")) << t.out();
  t.Type("\r");
  ASSERT_TRUE(t.WaitFor("TESTMOD: kword")) << t.out();
  // A command that sends a command: Enter afterwards repeats the person's.
  t.Type("tsend\r");
  ASSERT_TRUE(t.WaitFor("TESTMOD: sent=1")) << t.out();
  ASSERT_TRUE(t.WaitFor("TESTMOD: kword")) << t.out();
  ASSERT_TRUE(t.WaitFor("Command: ")) << t.out();
  t.Type("\r");
  ASSERT_TRUE(t.WaitFor("TESTMOD: sent=1")) << t.out();
  EXPECT_EQ(t.out().find("Unknown command"), std::string::npos) << t.out();
  t.Type("quit\r");
  EXPECT_EQ(t.Wait(), 0);
}

TEST(TerminalSession, CtrlDAsksAboutUnsavedChangesAsQuitDoes) {
  sb::test::TempHome home;
  sb::test::TempDir dir;
  const auto drawing = dir.path() / "plan.dxf";
  std::filesystem::copy_file(sb::test::SourceDir() / "samples" / "site-plan.dxf", drawing);
  Terminal t(Host("testmod.arx", {drawing.string()}));
  ASSERT_TRUE(t.WaitFor("Command: ")) << t.out();
  t.Type("setvar\rluprec\r2\r");
  ASSERT_TRUE(t.WaitFor("Command: ")) << t.out();
  t.Type("\x04");  // Ctrl+D
  ASSERT_TRUE(t.WaitFor("Save changes to plan.dxf? [Yes/No/Cancel] <Yes>: ")) << t.out();
  t.Type("Cancel\r");
  ASSERT_TRUE(t.WaitFor("Command: ")) << t.out();  // the session goes on
  t.Type("\x04");
  ASSERT_TRUE(t.WaitFor("Save changes to plan.dxf? [Yes/No/Cancel] <Yes>: ")) << t.out();
  t.Type("\r");  // Yes
  EXPECT_TRUE(t.WaitFor("Saved \"" + drawing.string() + "\".")) << t.out();
  EXPECT_EQ(t.Wait(), 0) << t.out();
  EXPECT_EQ(t.out().find("discarded"), std::string::npos) << t.out();
}

}  // namespace
