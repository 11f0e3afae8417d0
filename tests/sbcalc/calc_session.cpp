/*
 * Runs one office on a temporary root for a whole test program, and a server process for each
 * test. A GoogleTest environment finds or starts the office before the first test; each session
 * then enters COM, launches its server and attaches to the running application. Because the office
 * outlives the sessions, each closes its leftover workbooks. StartDisplay, where used, must
 * precede UseSharedCalc: environments are torn down in reverse order, so the office ends before
 * its display.
 */
#include "calc_session.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "com/apartment.h"
#include "office.h"
#include "sheet/engine/ids.h"
#include "sheetapp/server_ids.h"
#include "testsupport/temp_home.h"
#include "../sheet_engine/automation.h"

extern char** environ;

namespace sbtest {

namespace {

namespace d = sb::sheet::engine::dispid;

class SharedCalc final : public ::testing::Environment {
 public:
  explicit SharedCalc(bool windowed) : windowed_(windowed) {}
  void SetUp() override {
    home_ = std::make_unique<TempHome>();
    office_ = sbcalc::Office::FindOrStart({!windowed_}, &why_);
  }
  void TearDown() override {
    // The office runs on the temporary root, so it ends before that root is released.
    if (office_) office_->End();
    office_.reset();
    home_.reset();
  }
  const TempHome& home() const { return *home_; }
  bool available(std::string* why) const {
    *why = why_;
    return office_ != nullptr;
  }

 private:
  bool windowed_;
  std::unique_ptr<TempHome> home_;
  std::unique_ptr<sbcalc::Office> office_;
  std::string why_;
};

// Not owned here: GoogleTest deletes the environment. Null until UseSharedCalc runs, which
// SharedHome relies on having happened.
SharedCalc* shared = nullptr;

// The display server, ended (by its process id) when the program ends.
class Display final : public ::testing::Environment {
 public:
  explicit Display(pid_t pid) : pid_(pid) {}
  void TearDown() override {
    ::kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_;
};

}  // namespace

// Xvfb picks a free display number itself and writes it, ended by a newline, to the pipe end named
// by -displayfd. Reading that line also waits until the server has chosen its display.
bool StartDisplay(std::string* why) {
  int fds[2];
  if (pipe(fds) != 0) {
    *why = "no pipe for the display server's answer";
    return false;
  }
  const std::string fd = std::to_string(fds[1]);
  const SpawnStrings argv = ArgumentVector("/usr/bin/Xvfb", {"-displayfd", fd, "-screen", "0", "1280x1024x24",
                                                             "-nolisten", "tcp"});
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addclose(&files, fds[0]);
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, "/usr/bin/Xvfb", &files, nullptr, argv.get(), environ);
  posix_spawn_file_actions_destroy(&files);
  // With this copy of the write end closed, an Xvfb that exits without answering gives end of file
  // instead of a read that blocks forever.
  close(fds[1]);
  std::string number;
  char c = 0;
  while (rc == 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (rc != 0 || number.empty()) {
    // The process was spawned but gave no number, so it is reaped here; no Display environment
    // will do it.
    if (rc == 0) waitpid(pid, nullptr, 0);
    *why = "no display server can be started (Xvfb)";
    return false;
  }
  // A reply of 99 becomes :99, replacing any inherited DISPLAY for processes started later.
  setenv("DISPLAY", (":" + number).c_str(), 1);
  ::testing::AddGlobalTestEnvironment(new Display(pid));  // owned by GoogleTest
  return true;
}

void UseSharedCalc(bool windowed) {
  shared = new SharedCalc(windowed);
  ::testing::AddGlobalTestEnvironment(shared);  // owned by GoogleTest
}

bool CalcAvailable(std::string* why) {
  if (!shared) {
    *why = "no shared office was installed";
    return false;
  }
  return shared->available(why);
}

std::filesystem::path Sbcalc() { return BuildBin() / "sbcalc"; }

const TempHome& SharedHome() { return shared->home(); }

void CalcSession::SetUp() {
  std::string why;
  ASSERT_TRUE(CalcAvailable(&why)) << why;
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  entered_ = true;
  server_ = std::make_unique<ServerProcess>(
      Sbcalc(), windowed_ ? std::vector<std::string>{} : std::vector<std::string>{"--headless"});
  ASSERT_TRUE(server_->started());
  app_ = Running(sb::sheet::engine::CLSID_Application);
  ASSERT_TRUE(app_);
}

IDispatchPtr CalcSession::server() const { return Running(sheetapp::CLSID_SheetServer); }

void CalcSession::TearDown() {
  if (app_) {
    IDispatchPtr books = Object(app_, d::kWorkbooks);
    IDispatchPtr own = server();
    // Items count from 1 and are closed from the last down, so with three books the indexes 3, 2,
    // 1 stay valid as the collection shrinks.
    for (long n = static_cast<LONG>(Get(books, d::kCount)); n > 0; --n) {
      _variant_t name = Get(Object(books, d::kItem, {_variant_t(static_cast<LONG>(n))}), d::kName);
      Method(own, sheetapp::server_dispid::kClose, {name});
    }
  }
  app_ = nullptr;
  server_.reset();
  // GoogleTest calls TearDown even after a failed assertion in SetUp, so COM is left only if it
  // was entered.
  if (entered_) CoUninitialize();
  entered_ = false;
}

}  // namespace sbtest
