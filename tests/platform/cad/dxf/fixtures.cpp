/*
 * Gives tests the paths of ready-made drawings and rewrites drawing text into other styles. Both
 * path lookups go through one choice of folder: the one the build filled if it holds the R2018
 * drawing, otherwise a scratch folder that a Python script fills on the first request. The
 * rewriting functions work on strings alone and touch no file.
 */
#include "fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "testsupport/run_program.h"
#include "testsupport/temp_home.h"

namespace sb::cad::dxf::test {

namespace {
std::unique_ptr<sb::test::TempDir>& Dir() {
  static std::unique_ptr<sb::test::TempDir> dir;
  return dir;
}
}  // namespace

const std::filesystem::path& FixtureDir() {
#ifdef SB_DXF_FIXTURE_DIR
  // Made by the build (see CMakeLists.txt).
  static const std::filesystem::path built = SB_DXF_FIXTURE_DIR;
  if (std::filesystem::exists(built / "site-R2018.dxf")) return built;
#endif
  auto& dir = Dir();
  if (!dir) {
    // The folder is recorded before the script runs, so a failing script is reported once and
    // later calls return the same folder without a second try.
    dir = std::make_unique<sb::test::TempDir>();
    std::atexit([] { Dir().reset(); });
    auto script = sb::test::SourceDir() / "tests/platform/cad/dxf/fixtures/make_fixtures.py";
    auto r = sb::test::RunProgram(sb::test::SystemPython(), {script.string(), dir->path().string()});
    if (r.exit_code != 0) ADD_FAILURE() << "fixture script failed: " << r.err;
  }
  return dir->path();
}

std::filesystem::path SiteFixture(const std::string& version) {
  return FixtureDir() / ("site-" + version + ".dxf");
}

std::filesystem::path BinarySiteFixture(const std::string& version) {
  return FixtureDir() / ("site-" + version + "-binary.dxf");
}

std::string WithCrlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::string UnpaddedWithComments(const std::string& text) {
  std::string out = "999\nwritten by another program\n";
  std::size_t pos = 0;
  bool code_line = true;
  while (pos < text.size()) {
    std::size_t nl = text.find('\n', pos);
    std::string line = text.substr(pos, nl - pos);
    // Only group code lines lose their leading blanks ("  8" becomes "8"); blanks that begin a
    // value line belong to the value and must stay.
    if (code_line) line.erase(0, line.find_first_not_of(' '));
    out += line + "\n";
    if (code_line && line == "0" && text.compare(nl + 1, 8, "ENDSEC\n") == 0) {
      out += "ENDSEC\n999\nbetween sections\n";
      pos = nl + 8;
      continue;
    }
    code_line = !code_line;
    pos = nl == std::string::npos ? text.size() : nl + 1;
  }
  return out;
}

}  // namespace sb::cad::dxf::test
