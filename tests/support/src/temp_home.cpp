/*
 * Gives tests throwaway folders, the build and source paths from the environment, and whole-file
 * reads and writes. A TempHome also points SHEETBOND_HOME at its folder for as long as it lives,
 * so programs started meanwhile inherit that value. The variable belongs to the whole process, so
 * nested homes must end in reverse order of their creation.
 */
#include "testsupport/temp_home.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "base/paths.h"

namespace sb::test {
namespace fs = std::filesystem;

namespace {
fs::path MakeTemp(const char* prefix) {
  std::string tmpl = (fs::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
  // mkdtemp overwrites the X's in place, so tmpl holds the real folder name only after this call.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  return fs::path(tmpl);
}
}  // namespace

TempHome::TempHome() : path_(MakeTemp("sbhome-")) {
  if (const char* prev = std::getenv("SHEETBOND_HOME")) {
    had_previous_ = true;
    // Copied before setenv below, which may invalidate the pointer getenv returned.
    previous_ = prev;
  }
  setenv("SHEETBOND_HOME", path_.c_str(), 1);
}

TempHome::~TempHome() {
  if (had_previous_) setenv("SHEETBOND_HOME", previous_.c_str(), 1);
  else unsetenv("SHEETBOND_HOME");
  // The error_code form reports a failed removal here instead of throwing out of the destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

TempDir::TempDir() : path_(MakeTemp("sbtmp-")) {}
TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

fs::path BuildBin() {
  const char* bin = std::getenv("SB_BUILD_BIN");
  if (!bin) throw std::runtime_error("SB_BUILD_BIN is not set; run the tests through ctest");
  return fs::path(bin);
}

fs::path SourceDir() {
  const char* src = std::getenv("SB_SOURCE_DIR");
  if (!src) throw std::runtime_error("SB_SOURCE_DIR is not set; run the tests through ctest");
  return fs::path(src);
}

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const fs::path& file, const std::string& content) {
  // Folders made for a file are private, as the per-user root's must be.
  sb::EnsurePrivateDir(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + file.string());
  out << content;
}

}  // namespace sb::test
