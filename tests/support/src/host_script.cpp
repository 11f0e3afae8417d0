/*
 * Runs sbcad on a script text, which is written to run.scr in the given folder and passed after
 * -b, ahead of the caller's arguments, with no standard input.
 */
#include "testsupport/host_script.h"

#include "testsupport/temp_home.h"

namespace sb::test {

ProgramResult RunHostScript(const std::filesystem::path& folder, const std::string& script,
                            const std::vector<std::string>& args, std::chrono::milliseconds limit) {
  const std::filesystem::path file = folder / "run.scr";
  WriteFile(file, script);
  std::vector<std::string> all = {"-b", file.string()};
  all.insert(all.end(), args.begin(), args.end());
  return RunProgram(BuildBin() / "sbcad", all, {}, limit, {"SHEETBOND_BATCH=1"});
}

}  // namespace sb::test
