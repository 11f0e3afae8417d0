#include "office.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <vector>

#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/util/XModifiable.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <osl/file.hxx>

#include "base/file_names.h"
#include "base/files/atomic_replace.h"
#include "base/paths.h"
#include "base/text.h"
#include "uno_text.h"

extern char** environ;

namespace sb::sbcalc {

namespace {

using namespace css;
using css::uno::Reference;

constexpr char kOfficeBinary[] = SB_OFFICE_PROGRAM "/soffice.bin";
// The office asks to be started again after it made a fresh profile.
constexpr int kRestartRequested = 81;
constexpr auto kStartLimit = std::chrono::seconds(90);

std::filesystem::path PipeFile() { return sb::RuntimeDir() / "calc.pipe"; }
std::filesystem::path ProfileDir() { return sb::UserRoot() / "calc-profile"; }
std::filesystem::path LogFile() { return sb::RuntimeDir() / "calc.log"; }

// Where the office's runtime puts the socket of a pipe of this user.
std::filesystem::path PipeSocket(const std::string& pipe) {
  return std::filesystem::path("/tmp") / ("OSL_PIPE_" + std::to_string(getuid()) + "_" + pipe);
}

std::string RandomPipeName() {
  std::random_device random;
  char text[64];
  std::snprintf(text, sizeof text, "sheetbond-calc-%08x%08x", random(), random());
  return text;
}

std::string Narrow(const rtl::OUString& s) { return rtl::OUStringToOString(s, RTL_TEXTENCODING_UTF8).getStr(); }

// One local UNO context for the process, over the office's own type and
// service registries.
Reference<uno::XComponentContext> LocalContext() {
  static Reference<uno::XComponentContext> context = [] {
    setenv("URE_BOOTSTRAP", "vnd.sun.star.pathname:" SB_OFFICE_PROGRAM "/fundamentalrc", 0);
    return cppu::defaultBootstrap_InitialComponentContext();
  }();
  return context;
}

// A fresh profile's settings: no first-start dialog or tip takes the
// keyboard from the workbook a person (or a test) types into, and no
// document is offered for recovery. Written whole or not at all: a file
// cut short would be kept, since an existing one is never written again.
sb::Status PrepareProfile() {
  const std::filesystem::path settings = ProfileDir() / "user" / "registrymodifications.xcu";
  std::error_code ec;
  if (std::filesystem::exists(settings, ec)) return sb::Status::Ok();
  sb::EnsurePrivateDir(settings.parent_path());
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
      "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n";
  const char* items[][3] = {
      {"/org.openoffice.Office.Common/Misc", "ShowTipOfTheDay", "false"},
      {"/org.openoffice.Office.Common/Misc", "FirstRun", "false"},
      {"/org.openoffice.Office.Common/Save/Document", "AutoSave", "false"},
      {"/org.openoffice.Office.Recovery/AutoSave", "Enabled", "false"},
  };
  for (const auto& item : items)
    out += std::string("<item oor:path=\"") + item[0] + "\"><prop oor:name=\"" + item[1] +
           "\" oor:op=\"fuse\"><value>" + item[2] + "</value></prop></item>\n";
  out += "</oor:items>\n";
  return sb::ReplaceFile(settings, out, {sb::ReplaceOptions::Mode::kPrivate});
}

bool IsOffice(pid_t pid) {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
  return !ec && exe.filename() == "soffice.bin";
}

}  // namespace

sb::Result<std::unique_ptr<Office>> Office::FindOrStart(const Options& options) {
  std::unique_ptr<Office> office(new Office());
  try {
    // Found: the pipe file names a live office that answers at once.
    std::ifstream in(PipeFile());
    long pid = 0;
    std::string pipe;
    if (in >> pid >> pipe && pid > 0 && IsOffice(static_cast<pid_t>(pid))) {
      if (office->Connect(pipe, 2000)) {
        office->pid_ = static_cast<pid_t>(pid);
        office->pipe_ = pipe;
        return office;
      }
    }
    if (sb::Status started = office->Start(options); !started) return started;
    return office;
  } catch (const uno::Exception& e) {
    return sb::Status::Error(L"cannot reach LibreOffice Calc: " + sb::FromUtf8(Narrow(e.Message)));
  }
}

sb::Status Office::Connect(const std::string& pipe, int wait_ms) {
  Reference<bridge::XUnoUrlResolver> resolver = bridge::UnoUrlResolver::create(LocalContext());
  const rtl::OUString url = ToOffice(sb::FromUtf8("uno:pipe,name=" + pipe + ";urp;StarOffice.ComponentContext"));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  for (;;) {
    try {
      context_.set(resolver->resolve(url), uno::UNO_QUERY_THROW);
      desktop_ = frame::Desktop::create(context_);
      return sb::Status::Ok();
    } catch (const connection::NoConnectException& e) {
      if (std::chrono::steady_clock::now() >= deadline || (pid_ > 0 && !Alive()))
        return sb::Status::Error(L"LibreOffice Calc does not answer on its pipe: " + sb::FromUtf8(Narrow(e.Message)));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

namespace {

// The office's process: standard input empty, its output appended to `log`,
// no signal blocked (it would never hear a terminate while the server's
// signals are), and none of the starter's other descriptors: a test
// runner waits for the end of every copy of its output pipe, and an
// office that outlived a test program would hold it open for good. Between
// fork and exec only async-signal-safe calls.
int Spawn(const std::vector<char*>& argv, const char* log, bool ends_with_starter, pid_t* pid) {
  const pid_t starter = getpid();
  const pid_t child = fork();
  if (child < 0) return errno;
  if (child > 0) {
    *pid = child;
    return 0;
  }
  if (ends_with_starter && (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != starter)) _exit(127);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  const int in = open("/dev/null", O_RDONLY);
  const int out = open(log, O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) _exit(127);
  close_range(3, ~0U, 0);
  execv(argv[0], argv.data());
  _exit(127);
}

}  // namespace

sb::Status Office::Start(const Options& options) {
  sb::EnsurePrivateDir(ProfileDir());
  sb::EnsurePrivateDir(sb::RuntimeDir());
  if (sb::Status prepared = PrepareProfile(); !prepared) return prepared;
  rtl::OUString profile_url;
  if (osl::FileBase::getFileURLFromSystemPath(ToOffice(sb::FromUtf8(ProfileDir().string())), profile_url) !=
      osl::FileBase::E_None)
    return sb::Status::Error(L"cannot name the office profile folder " + sb::WideFromPath(ProfileDir()));
  pipe_ = RandomPipeName();
  std::vector<std::string> args = {
      kOfficeBinary,
      "-env:UserInstallation=" + Narrow(profile_url),
      "--accept=pipe,name=" + pipe_ + ";urp;StarOffice.ComponentContext",
      "--norestore",
      "--nologo",
      "--nodefault",
      "--nolockcheck",
  };
  if (options.headless) args.push_back("--headless");
  headless_ = options.headless;
  const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  sb::Status answered = sb::Status::Ok();
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = Spawn(argv, LogFile().c_str(), options.ends_with_starter, &pid_);
    if (rc != 0) {
      pid_ = -1;
      return sb::Status::Error(L"cannot start LibreOffice Calc (" + sb::FromUtf8(kOfficeBinary) + L")");
    }
    started_ = true;
    reaped_ = false;
    const int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
    answered = Connect(pipe_, std::max(left, 0));
    if (answered) {
      // Whole or not at all: the next start reads it to find this office.
      (void)sb::ReplaceFile(PipeFile(), std::to_string(pid_) + " " + pipe_ + "\n",
                            {.mode = sb::ReplaceOptions::Mode::kPrivate});
      return sb::Status::Ok();
    }
    // Ended before it answered: a fresh profile asks for a second start.
    if (!reaped_ && waitpid(pid_, &last_status_, 0) == pid_) reaped_ = true;
    const int status = last_status_;
    std::error_code ignored;
    std::filesystem::remove(PipeSocket(pipe_), ignored);
    if (!(WIFEXITED(status) && WEXITSTATUS(status) == kRestartRequested)) break;
  }
  if (pid_ > 0 && !reaped_) {
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    reaped_ = true;
  }
  return sb::Status::Error(answered.message() + L" (its messages are in " + sb::WideFromPath(LogFile()) + L")");
}

bool Office::Alive() {
  if (pid_ <= 0 || reaped_) return false;
  if (started_) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      reaped_ = true;
      last_status_ = status;
      return false;
    }
    return true;
  }
  return ::kill(pid_, 0) == 0 || errno != ESRCH;
}

void Office::Watch(std::function<void()> on_end) {
  StopWatching();
  stop_ = false;
  watcher_ = std::thread([this, on_end = std::move(on_end)] {
    while (!stop_) {
      if (!Alive()) {
        on_end();
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
}

void Office::StopWatching() {
  stop_ = true;
  if (watcher_.joinable()) watcher_.join();
}

void Office::End() {
  StopWatching();
  if (started_ && Alive()) {
    // The workbooks go with the server, as sbsheet's do: Calc is told they
    // hold nothing to save, or it would ask in its window and wait. The
    // ending itself waits for Calc, so it runs beside a deadline after which
    // Calc is killed (and the waiting call fails with the bridge).
    std::thread ending([desktop = desktop_] {
      try {
        Reference<container::XEnumeration> all = desktop->getComponents()->createEnumeration();
        while (all->hasMoreElements()) {
          Reference<util::XModifiable> document(all->nextElement(), uno::UNO_QUERY);
          if (document.is()) document->setModified(false);
        }
        desktop->terminate();
      } catch (const uno::Exception&) {
        // A bridge that went away meanwhile: the waits below decide.
      }
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (Alive() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (Alive()) {
      ::kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      reaped_ = true;
    }
    ending.join();
  }
  desktop_.clear();
  context_.clear();
  if (started_) {
    std::error_code ignored;
    std::filesystem::remove(PipeSocket(pipe_), ignored);
    std::filesystem::remove(PipeFile(), ignored);
  }
}

Office::~Office() { StopWatching(); }

}  // namespace sb::sbcalc
