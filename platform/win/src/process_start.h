#pragma once
// Starting a program for ShellExecuteW and WinExec: an argument vector, no
// shell, standard input from /dev/null, and a reaper for the child.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sb::win {

// 0 once started, else the errno of the failed start (ENOENT, EACCES, ENOEXEC...).
// `program` without a slash is looked for along PATH.
int StartProgram(const std::vector<std::string>& argv, const std::optional<std::filesystem::path>& directory);

}  // namespace sb::win
