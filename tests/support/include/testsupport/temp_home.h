#pragma once
// A fresh per-user root for one test: SHEETBOND_HOME points at a new folder
// for the test's lifetime and the folder is removed afterwards, so no test
// sees another's registry hives, sockets or settings files.
#include <filesystem>
#include <string>

namespace sb::test {

class TempHome {
 public:
  TempHome();
  ~TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::string previous_;
  bool had_previous_ = false;
};

// A scratch folder removed at the end of the test (fixtures, outputs).
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The build's bin folder (programs, modules, platform libraries), from the
// SB_BUILD_BIN variable the test registration sets.
std::filesystem::path BuildBin();
// The source tree's root, for fixtures and samples.
std::filesystem::path SourceDir();

std::string ReadFile(const std::filesystem::path& file);
void WriteFile(const std::filesystem::path& file, const std::string& content);

}  // namespace sb::test
