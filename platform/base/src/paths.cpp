/*
 * Chooses folders from environment variables read afresh on each call. UserRoot and RuntimeDir
 * only build a path, so the folder may not exist until EnsurePrivateDir has made it.
 */
#include "base/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace sb {
namespace fs = std::filesystem;

namespace {
const char* NonEmptyEnv(const char* name) {
  const char* v = std::getenv(name);
  // An empty variable counts as unset; otherwise an empty XDG_CONFIG_HOME would give the relative
  // path sheetbond.
  return (v && *v) ? v : nullptr;
}
}  // namespace

fs::path UserRoot() {
  if (const char* home = NonEmptyEnv("SHEETBOND_HOME")) return fs::path(home);
  if (const char* xdg = NonEmptyEnv("XDG_CONFIG_HOME")) return fs::path(xdg) / "sheetbond";
  if (const char* home = NonEmptyEnv("HOME")) return fs::path(home) / ".config" / "sheetbond";
  return fs::path("/tmp") / ("sheetbond-" + std::to_string(getuid()));
}

fs::path RuntimeDir() {
  if (const char* home = NonEmptyEnv("SHEETBOND_HOME")) return fs::path(home) / "run";
  if (const char* xdg = NonEmptyEnv("XDG_RUNTIME_DIR")) return fs::path(xdg) / "sheetbond";
  return UserRoot() / "run";
}

void EnsurePrivateDir(const fs::path& dir) {
  // Ends the recursion for a relative path, whose first component has an empty parent.
  if (dir.empty()) return;
  std::error_code ec;
  if (fs::is_directory(dir, ec)) return;
  EnsurePrivateDir(dir.parent_path());
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
    throw fs::filesystem_error("cannot create folder", dir, std::error_code(errno, std::generic_category()));
}

fs::path ExecutablePath() {
  std::error_code ec;
  // With ec passed, a failed read gives an empty path instead of throwing.
  return fs::read_symlink("/proc/self/exe", ec);
}

}  // namespace sb
