#pragma once
// A spreadsheet server for one test: `sbsheet serve` (or another spreadsheet
// program's) started with an argument vector under the test's TempHome,
// stopped at the end.
#include <sys/types.h>

#include <string>
#include <vector>

#include "com/com_ptr.h"
#include "testsupport/run_program.h"

namespace sb::test {

class ServerProcess {
 public:
  // Starts `program serve serve_args...` (sbsheet by default) and waits
  // (bounded) until its application runs.
  ServerProcess();
  ServerProcess(std::filesystem::path program, const std::vector<std::string>& serve_args);
  // "<program> quit --discard", then waits for the process; kills it if it stays.
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  bool started() const { return started_; }
  pid_t pid() const { return pid_; }
  // True once the process has ended, within `ms`.
  bool WaitEnded(int ms);

 private:
  std::filesystem::path program_;
  pid_t pid_ = -1;
  bool started_ = false;
  bool reaped_ = false;
};

std::filesystem::path Sbsheet();

// The running object of a class as IDispatch, for the calling apartment;
// empty when none runs or the one registered no longer answers (ending).
IDispatchPtr Running(const CLSID& clsid);

// Runs sbsheet while the calling thread keeps serving its apartment (calls
// and events coming to it arrive as messages).
ProgramResult RunSbsheet(const std::vector<std::string>& args);

}  // namespace sb::test
