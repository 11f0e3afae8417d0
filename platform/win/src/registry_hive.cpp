#include "registry_hive.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "base/files/atomic_replace.h"
#include "base/files/unique_fd.h"
#include "base/paths.h"
#include "base/text.h"
#include "base/trace.h"
#include "registry_reg_file.h"
#include "win/winerror.h"

namespace sb::win::reg {

namespace {

// Holds the hive's lock file locked exclusively; every writer of the hive,
// in any process, goes through it.
class FileLock {
 public:
  explicit FileLock(const std::filesystem::path& lock_file)
      : fd_(::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)) {
    if (!fd_) return;
    int rc;
    do rc = ::flock(fd_.get(), LOCK_EX);
    while (rc != 0 && errno == EINTR);
    locked_ = rc == 0;
  }
  ~FileLock() {
    if (locked_) ::flock(fd_.get(), LOCK_UN);
  }
  bool locked() const { return locked_; }

 private:
  sb::UniqueFd fd_;
  bool locked_ = false;
};

std::string UtcStamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &tm);
  return text;
}

}  // namespace

Hive::FileStamp Hive::StampOf(const struct stat& st) {
  return FileStamp{true, st.st_dev, st.st_ino, st.st_size,
                   static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
}

Hive::Hive(std::wstring root_name, std::string file_name)
    : root_name_(std::move(root_name)), file_name_(std::move(file_name)) {}

void Hive::Forget() {
  file_.clear();  // the folder is looked at again
  tree_ = Key{};
  journal_.clear();
  seen_ = FileStamp{};
  seen_valid_ = false;
  unwritable_ = false;
}

void Hive::Sync() {
  // The root is looked up at every call because tests (and only tests) move
  // SHEETBOND_HOME; pending changes of a root no longer in effect are dropped
  // rather than written into a folder that has gone.
  // Compared as text, and the file's path made only when the root moved:
  // this runs before every registry call.
  std::filesystem::path root = sb::UserRoot();
  if (file_.empty() || root.native() != user_root_) {
    Forget();
    user_root_ = root.native();
    file_ = root / "registry" / file_name_;
    folder_ = root.empty() ? sb::CheckUserRoot() : CheckFolders();
    if (!folder_)
      std::fprintf(stderr, "sheetbond: the registry in %s is not used: %s\n", file_.parent_path().c_str(),
                   sb::ToUtf8(folder_.message()).c_str());
  }
  if (!folder_) {
    seen_valid_ = true;  // nothing is read from a folder another user may have planted
    return;
  }
  struct stat st{};
  FileStamp now = ::stat(file_.c_str(), &st) == 0 ? StampOf(st) : FileStamp{};
  if (seen_valid_ && now == seen_) return;
  Reload();
}

void Hive::Reload() {
  Key fresh;
  FileStamp stamp;
  if (!ReadFile(fresh, stamp, false)) {
    // Damaged and in place: another process may be moving it aside, so look
    // again under the lock before deciding.
    FileLock lock(file_.string() + ".lock");
    fresh = Key{};
    ReadFile(fresh, stamp, lock.locked());
  }
  for (const auto& op : journal_) Apply(fresh, op);
  tree_ = std::move(fresh);
  seen_ = stamp;
  seen_valid_ = true;
}

sb::Status Hive::CheckFolders() const {
  // What does not exist yet is made private when first written.
  for (const std::filesystem::path& dir : {file_.parent_path().parent_path(), file_.parent_path()}) {
    struct stat st{};
    if (dir.empty() || (::lstat(dir.c_str(), &st) != 0 && errno == ENOENT)) return sb::Status::Ok();
    if (sb::Status s = sb::CheckPrivateDir(dir); !s) return s;
  }
  return sb::Status::Ok();
}

bool Hive::ReadFile(Key& out, FileStamp& stamp, bool locked) {
  stamp = FileStamp{};
  sb::UniqueFd fd(::open(file_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd) {
    unwritable_ = false;
    // A hive that is not there yet is empty; one we may not read we must not
    // replace either.
    if (errno == ENOENT) return true;
    ReportRefusal(errno == ELOOP ? "it is a symbolic link" : std::strerror(errno));
    unwritable_ = true;
    return false;
  }
  struct stat st{};
  if (::fstat(fd.get(), &st) != 0) return false;
  if (st.st_uid != ::geteuid()) {
    ReportRefusal("it belongs to user id " + std::to_string(st.st_uid) + ", not to you");
    unwritable_ = true;
    return false;
  }
  stamp = StampOf(st);
  std::string bytes;
  char buffer[65536];
  while (true) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      unwritable_ = true;
      return false;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  sb::Result<Key, ParseError> parsed = ParseHive(bytes, root_name_);
  unwritable_ = false;
  if (parsed) {
    out = std::move(*parsed);
    return true;
  }
  out = Key{};
  const ParseError& error = parsed.error();
  if (!locked) return false;

  std::string aside = file_.string() + ".corrupt-" + UtcStamp();
  for (int n = 2; std::filesystem::exists(aside); ++n)
    aside = file_.string() + ".corrupt-" + UtcStamp() + "-" + std::to_string(n);
  if (::rename(file_.c_str(), aside.c_str()) == 0) {
    ReportDamage(error.line, error.reason, "it is kept as " + aside + " and the registry starts empty");
    stamp = FileStamp{};
    return true;
  }
  if (!(reported_ == stamp)) {  // each damaged file is reported once, not at every try
    ReportDamage(error.line, error.reason,
                 std::string("it could not be moved aside (") + std::strerror(errno) +
                     "), so it is left as it is and nothing is written to it");
    reported_ = stamp;
  }
  unwritable_ = true;
  return false;
}

void Hive::ReportDamage(int line, const std::string& reason, const std::string& outcome) {
  std::fprintf(stderr, "sheetbond: the registry file %s cannot be read: line %d: %s; %s\n", file_.c_str(), line,
               reason.c_str(), outcome.c_str());
}

void Hive::ReportRefusal(const std::string& why) {
  if (reported_refusal_ == why) return;  // once, not at every call
  reported_refusal_ = why;
  std::fprintf(stderr, "sheetbond: the registry file %s is not used: %s\n", file_.c_str(), why.c_str());
}

void Hive::ReportWriteFailure(const std::string& why) {
  std::fprintf(stderr, "sheetbond: the registry file %s cannot be written (%s); the change is not saved\n",
               file_.c_str(), why.c_str());
}

void Hive::Change(Op op) {
  Apply(tree_, op);
  journal_.push_back(std::move(op));
}

LONG Hive::Write() {
  if (journal_.empty()) return ERROR_SUCCESS;
  if (!folder_) {
    ReportWriteFailure(sb::ToUtf8(folder_.message()));
    return ERROR_ACCESS_DENIED;
  }
  try {
    sb::EnsurePrivateDir(file_.parent_path());
  } catch (const std::filesystem::filesystem_error& e) {
    ReportWriteFailure("cannot create its folder: " + e.code().message());
    return ERROR_CANTWRITE;
  }
  if (sb::Status folders = CheckFolders(); !folders) {
    ReportWriteFailure(sb::ToUtf8(folders.message()));
    return ERROR_ACCESS_DENIED;
  }
  FileLock lock(file_.string() + ".lock");
  if (!lock.locked()) {
    ReportWriteFailure(std::string("cannot lock it: ") +
                       (errno == ELOOP ? "its lock file is a symbolic link" : std::strerror(errno)));
    return ERROR_CANTWRITE;
  }

  Key merged;
  FileStamp stamp;
  if (!ReadFile(merged, stamp, true)) return ERROR_CANTWRITE;
  for (const auto& op : journal_) Apply(merged, op);
  std::string text = FormatHive(merged, root_name_);

  if (sb::Status s = sb::ReplaceFile(file_, text, {.mode = sb::ReplaceOptions::Mode::kPrivate}); !s) {
    ReportWriteFailure(sb::ToUtf8(s.message()));
    return ERROR_CANTWRITE;
  }

  struct stat st{};
  seen_valid_ = ::stat(file_.c_str(), &st) == 0;
  if (seen_valid_) seen_ = StampOf(st);
  tree_ = std::move(merged);
  journal_.clear();
  return ERROR_SUCCESS;
}

FILETIME Hive::LastWriteTime() const {
  // 100 ns intervals between 1601-01-01 and 1970-01-01.
  constexpr unsigned long long kEpochDelta = 116444736000000000ULL;
  unsigned long long ticks = seen_.exists ? kEpochDelta + static_cast<unsigned long long>(seen_.mtime_ns) / 100 : 0;
  return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

}  // namespace sb::win::reg
