/*
 * Starts the sheet program as a server child, learns that it is ready by finding its Application
 * object among the active objects, and stops it when the owner is destroyed. The constructor
 * watches both the object and the child's exit, so a child that dies early ends the wait at once.
 * WaitEnded does the reaping for constructor and destructor alike, and the pid and reaped flag
 * tell both whether a child is left. RunSbsheet instead runs the program for a single command.
 */
#include "testsupport/server_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

#include "com/running_object_table.h"
#include "sheet/engine/ids.h"
#include "testsupport/temp_home.h"
#include "win/message.h"

extern char** environ;

namespace sb::test {

std::filesystem::path Sbsheet() { return BuildBin() / "sbsheet"; }

IDispatchPtr Running(const CLSID& clsid) {
  IUnknown* unknown = nullptr;
  if (FAILED(GetActiveObject(clsid, nullptr, &unknown)) || !unknown) return {};
  // Asked for by hand, not through IDispatchPtr's constructor: a server that
  // quits between the bind and this question answers it with a failed call
  // (disconnected, server unavailable), which the smart pointer would raise.
  IDispatch* dispatch = nullptr;
  const HRESULT hr = unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
  unknown->Release();
  if (FAILED(hr) || !dispatch) return {};
  // false hands over the reference QueryInterface already added; adding another would keep the
  // object from ever being released.
  return IDispatchPtr(dispatch, false);
}

ServerProcess::ServerProcess() : ServerProcess(Sbsheet(), {}) {}

ServerProcess::ServerProcess(std::filesystem::path program, const std::vector<std::string>& serve_args)
    : program_(std::move(program)) {
  std::vector<std::string> args = {"serve"};
  args.insert(args.end(), serve_args.begin(), serve_args.end());
  const SpawnStrings argv = ArgumentVector(program_, args);
  if (posix_spawn(&pid_, program_.c_str(), nullptr, nullptr, argv.get(), environ) != 0) {
    // With -1 WaitEnded reports an end at once and the destructor has nothing to stop.
    pid_ = -1;
    return;
  }
  // A server over another application may first start that application.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (std::chrono::steady_clock::now() < deadline) {
    if (Running(sb::sheet::engine::CLSID_Application)) {
      started_ = true;
      return;
    }
    if (WaitEnded(0)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

bool ServerProcess::WaitEnded(int ms) {
  if (pid_ < 0 || reaped_) return true;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    int status = 0;
    // Once reaped, the pid may be given to an unrelated process, so the flag must bar later waits
    // and signals. A wait of 0 ms still gets this one look.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      reaped_ = true;
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

ServerProcess::~ServerProcess() {
  if (pid_ < 0 || reaped_) return;
  RunProgram(program_, {"quit", "--discard"}, {}, std::chrono::seconds(30));
  if (!WaitEnded(30000)) {
    ::kill(pid_, SIGKILL);
    WaitEnded(5000);
  }
}

ProgramResult RunSbsheet(const std::vector<std::string>& args) {
  // The command runs on its own thread so that this one can keep dispatching its messages;
  // blocking in get() straight away would leave them queued until the command ended.
  auto done =
      std::async(std::launch::async, [args] { return RunProgram(Sbsheet(), args, {}, std::chrono::seconds(60)); });
  while (done.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  return done.get();
}

}  // namespace sb::test
