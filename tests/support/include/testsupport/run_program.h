#pragma once
// Runs a program as a person would from a terminal, with an argument vector
// (never a shell), optional standard input, and a time limit after which it is
// killed. End-to-end tests drive sbcad and sbsheet through this.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sbtest {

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

// The Debian python interpreter that has ezdxf and openpyxl.
std::filesystem::path SystemPython();

}  // namespace sbtest
