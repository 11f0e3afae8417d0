/*
 * Works out where the per-user folders lie and refuses places that other users could tamper with.
 * UserRoot and RuntimeDir only build paths from the environment, falling back to the password
 * database, and create nothing. CheckUserRoot then creates each of those folders and checks it,
 * from its own owner and mode up through the folders above. CheckTrustedFile applies a looser rule
 * to a single file, accepting root as owner beside the effective user.
 */
#include "base/paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <system_error>
#include <vector>

#include "base/file_names.h"
#include "base/text.h"

namespace sb {
namespace fs = std::filesystem;

namespace {
const char* NonEmptyEnv(const char* name) {
  const char* v = std::getenv(name);
  return (v && *v) ? v : nullptr;
}

fs::path PasswordHome() {
  std::vector<char> buffer(16384);
  passwd pw{};
  passwd* found = nullptr;
  // getpwuid_r returns 0 with a null result when the user has no entry, so both are tested.
  if (::getpwuid_r(::geteuid(), &pw, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir ||
      !*found->pw_dir)
    return {};
  // pw_dir points into buffer, so the path is copied out before buffer goes.
  return fs::path(found->pw_dir);
}

bool TrustedOwner(uid_t uid) { return uid == ::geteuid() || uid == 0; }

// A folder others may write into lets them rename what is in it, unless the
// sticky bit keeps each entry to its owner.
bool OthersCanSwapEntries(const struct stat& st) {
  // Mode 1777 passes thanks to its sticky bit, 0777 and 0775 do not.
  return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (st.st_mode & S_ISVTX) == 0;
}

std::wstring Shown(const fs::path& p) { return WideFromPath(p); }

// The folders above `path`, up to "/", each checked as a place no other user
// can swap what lies below.
Status CheckAncestors(const fs::path& path) {
  fs::path abs = fs::absolute(path).lexically_normal();
  for (fs::path dir = abs.parent_path(); !dir.empty(); dir = dir.parent_path()) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) return Status::SystemError(L"cannot examine the folder " + Shown(dir), errno);
    if (!TrustedOwner(st.st_uid) || OthersCanSwapEntries(st))
      return Status::Error(L"the folder " + Shown(dir) + L" above " + Shown(abs) +
                           L" is open to other users, who could replace what is in it; use a folder below one only "
                           L"you can write (or set SHEETBOND_HOME to one)");
    // The parent of / is / again, so dir would never become empty and the loop would not end.
    if (dir == dir.root_path()) break;
  }
  return Status::Ok();
}
}  // namespace

fs::path UserRoot() {
  if (const char* home = NonEmptyEnv("SHEETBOND_HOME")) return fs::path(home);
  if (const char* xdg = NonEmptyEnv("XDG_CONFIG_HOME")) return fs::path(xdg) / "sheetbond";
  if (const char* home = NonEmptyEnv("HOME")) return fs::path(home) / ".config" / "sheetbond";
  fs::path home = PasswordHome();
  return home.empty() ? fs::path() : home / ".config" / "sheetbond";
}

fs::path RuntimeDir() {
  if (const char* home = NonEmptyEnv("SHEETBOND_HOME")) return fs::path(home) / "run";
  if (const char* xdg = NonEmptyEnv("XDG_RUNTIME_DIR")) return fs::path(xdg) / "sheetbond";
  fs::path root = UserRoot();
  return root.empty() ? fs::path() : root / "run";
}

// Creates missing parents first, by a recursion that ends at a folder that exists or at the empty
// parent of a relative path.
void EnsurePrivateDir(const fs::path& dir) {
  if (dir.empty()) return;
  std::error_code ec;
  if (fs::is_directory(dir, ec)) return;
  EnsurePrivateDir(dir.parent_path());
  // EEXIST covers another process making the folder after the test above. A plain file of that
  // name also gets through here and is refused by CheckPrivateDir.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
    throw fs::filesystem_error("cannot create folder", dir, std::error_code(errno, std::generic_category()));
}

Status CheckPrivateDir(const fs::path& dir) {
  struct stat st {};
  // lstat looks at a link itself; stat would follow it and the next test would never see one.
  if (::lstat(dir.c_str(), &st) != 0) return Status::SystemError(L"cannot examine the folder " + Shown(dir), errno);
  if (S_ISLNK(st.st_mode))
    return Status::Error(L"the folder " + Shown(dir) +
                         L" is a symbolic link; remove the link (a private folder is made in its place)");
  if (!S_ISDIR(st.st_mode)) return Status::Error(Shown(dir) + L" is not a folder; move it away");
  if (st.st_uid != ::geteuid())
    return Status::Error(L"the folder " + Shown(dir) + L" belongs to user id " + std::to_wstring(st.st_uid) +
                         L", not to you; remove it (a private folder is made in its place) or set SHEETBOND_HOME to "
                         L"a folder of your own");
  // Any group or other bit refuses the folder: 0750 & 077 is 050, while 0700 leaves 0.
  if ((st.st_mode & 077) != 0) {
    wchar_t mode[8];
    std::swprintf(mode, 8, L"%03o", static_cast<unsigned>(st.st_mode & 0777));
    return Status::Error(L"the folder " + Shown(dir) + L" is open to other users (mode " + mode +
                         L"); make it private with: chmod 700 " + Shown(dir));
  }
  return CheckAncestors(dir);
}

Status CheckUserRoot() {
  const fs::path root = UserRoot();
  if (root.empty())
    return Status::Error(L"there is no home folder for the per-user settings: HOME is unset and the password "
                         L"database has none for user id " + std::to_wstring(::geteuid()) +
                         L"; set HOME or SHEETBOND_HOME to a folder of your own");
  // Not empty here, since RuntimeDir gives an empty path only when UserRoot does.
  const fs::path runtime = RuntimeDir();
  for (const fs::path& dir : {root, root / "registry", runtime}) {
    try {
      EnsurePrivateDir(dir);
    } catch (const fs::filesystem_error& e) {
      return Status::SystemError(L"cannot create the folder " + Shown(dir), e.code().value());
    }
    if (Status s = CheckPrivateDir(dir); !s) return s;
    // The mode test lets 0500 through, which leaves an ordinary owner unable to add files.
    if (::access(dir.c_str(), W_OK) != 0)
      return Status::Error(L"the folder " + Shown(dir) + L" cannot be written (" + FromUtf8(std::strerror(errno)) +
                           L"); make it writable with: chmod u+w " + Shown(dir));
  }
  return Status::Ok();
}

Status CheckTrustedFile(const fs::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return Status::SystemError(L"cannot examine " + Shown(file), errno);
  if (!TrustedOwner(st.st_uid))
    return Status::Error(Shown(file) + L" belongs to user id " + std::to_wstring(st.st_uid) +
                         L", neither you nor root");
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return Status::Error(Shown(file) + L" can be changed by other users; make it yours alone with: chmod go-w " +
                         Shown(file));
  struct stat dir {};
  const fs::path folder = fs::absolute(file).parent_path();
  // Write access to the folder is enough to replace the file, whatever the file's own mode.
  if (::stat(folder.c_str(), &dir) == 0 && (!TrustedOwner(dir.st_uid) || OthersCanSwapEntries(dir)))
    return Status::Error(L"its folder " + Shown(folder) + L" lets other users replace " + Shown(file.filename()));
  return Status::Ok();
}

fs::path ExecutablePath() {
  std::error_code ec;
  // On failure ec takes the error and the path returned is empty.
  return fs::read_symlink("/proc/self/exe", ec);
}

}  // namespace sb
