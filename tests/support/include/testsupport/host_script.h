#pragma once
// The host program in batch mode as a person runs it: a script of input
// lines written to a file, then "sbcad -b FILE ARGS...", message boxes
// answered on the console (SHEETBOND_BATCH=1).
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "testsupport/run_program.h"

namespace sb::test {

// Writes the script to FOLDER/run.scr (replacing an earlier one) and runs
// sbcad on it; `args` follow the script file (options, then the drawing).
ProgramResult RunHostScript(const std::filesystem::path& folder, const std::string& script,
                            const std::vector<std::string>& args = {},
                            std::chrono::milliseconds limit = std::chrono::seconds(60));

}  // namespace sb::test
