#pragma once
// Runs a program as a person would from a terminal, with an argument vector
// (never a shell), optional standard input, and a time limit after which it is
// killed. End-to-end tests drive sbcad and sbsheet through this.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sb::test {

struct ProgramResult {
  int exit_code = -1;       // exit status, or 128+signal when killed
  bool timed_out = false;
  std::string out;          // standard output
  std::string err;          // standard error
};

ProgramResult RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const std::string& input = {},
                         std::chrono::milliseconds limit = std::chrono::seconds(60),
                         const std::vector<std::string>& extra_env = {});

// Owned strings with the NULL-ended pointer array posix_spawn takes as argv
// or envp. Neither copied nor moved (the pointers would dangle); the
// factories below return it in place.
class SpawnStrings {
 public:
  explicit SpawnStrings(std::vector<std::string> strings);
  SpawnStrings(const SpawnStrings&) = delete;
  SpawnStrings& operator=(const SpawnStrings&) = delete;
  char* const* get() const { return pointers_.data(); }

 private:
  std::vector<std::string> strings_;
  std::vector<char*> pointers_;
};

// The program's path, then the arguments.
SpawnStrings ArgumentVector(const std::filesystem::path& program, const std::vector<std::string>& args);
// This process's environment, each "NAME=value" of `extra` in place of the
// variable of that name.
SpawnStrings EnvironmentWith(const std::vector<std::string>& extra);

// The Debian python interpreter that has ezdxf and openpyxl.
std::filesystem::path SystemPython();

}  // namespace sb::test
