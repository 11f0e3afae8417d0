#include "base/files/atomic_replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "base/file_names.h"
#include "base/files/write_all.h"

namespace sb {
namespace fs = std::filesystem;

namespace {

std::wstring Shown(const fs::path& p) { return WideFromPath(p); }

fs::path FolderOf(const fs::path& target) { return target.parent_path().empty() ? "." : target.parent_path(); }

constexpr std::size_t kSuffixLength = 6;

// Six random letters or digits: a name nobody can guess ahead and plant a
// link at (and if one is there all the same, the exclusive open refuses it).
std::string RandomSuffix() {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[kSuffixLength] = {};
  if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    // Only a kernel without the call gets here; the exclusive open still
    // protects, the name is merely easier to guess.
    auto seed = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                static_cast<unsigned long long>(::getpid());
    for (auto& b : bytes) b = static_cast<unsigned char>(seed >>= 7);
  }
  std::string suffix;
  for (unsigned char b : bytes) suffix.push_back(kAlphabet[b % (sizeof kAlphabet - 1)]);
  return suffix;
}

// Creates a file exclusively: never through a link, never one that exists.
UniqueFd CreateExclusive(const fs::path& file, mode_t mode) {
  int fd;
  do fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  while (fd < 0 && errno == EINTR);
  return UniqueFd(fd);
}

// The temporary files of `stem` (".plan.dxf.") that a save killed midway
// left beside its target, as large as the drawing it was writing. Each save
// holds a lock on its own temporary file until the rename, so one that can
// be locked is nobody's; only regular files of this user with the name's
// exact form are looked at, and never through a link.
void RemoveAbandoned(const fs::path& folder, const std::string& stem) {
  UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir) return;
  DIR* listing = ::fdopendir(::dup(dir.get()));
  if (!listing) return;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name.size() != stem.size() + kSuffixLength || name.substr(0, stem.size()) != stem) continue;
    UniqueFd file(::openat(dir.get(), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {}, now {};
    if (!file || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) continue;  // a save under way
    if (::fstatat(dir.get(), entry->d_name, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_ino == st.st_ino &&
        now.st_dev == st.st_dev)
      (void)::unlinkat(dir.get(), entry->d_name, 0);
  }
  ::closedir(listing);
}

Status CopyForBackup(const fs::path& target, const fs::path& bak) {
  auto fail = [&](int err) { return Status::SystemError(L"cannot make the backup " + Shown(bak), err); };
  UniqueFd in(::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  if (!in || ::fstat(in.get(), &st) != 0) return fail(errno);
  UniqueFd out = CreateExclusive(bak, st.st_mode & 07777);
  if (!out) return fail(errno);
  char buffer[65536];
  while (true) {
    ssize_t n = ::read(in.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) break;
    if (n < 0 || !WriteAll(out.get(), std::string_view(buffer, static_cast<std::size_t>(n)))) {
      int err = errno;
      ::unlink(bak.c_str());
      return fail(err);
    }
  }
  // The backup is the old content's only name once the target is replaced.
  if (::fsync(out.get()) != 0 || !out.Close()) {
    int err = errno;
    ::unlink(bak.c_str());
    return fail(err);
  }
  return Status::Ok();
}

Status MakeBackup(const fs::path& target, const fs::path& bak) {
  if (::unlink(bak.c_str()) != 0 && errno != ENOENT)
    return Status::SystemError(L"cannot replace the backup " + Shown(bak), errno);
  if (::link(target.c_str(), bak.c_str()) == 0) return Status::Ok();
  return CopyForBackup(target, bak);
}

}  // namespace

fs::path BackupPathOf(const fs::path& target) {
  fs::path bak = target;
  bak.replace_extension(".bak");
  return bak;
}

AtomicReplace::AtomicReplace(fs::path target, ReplaceOptions options)
    : target_(std::move(target)), options_(options) {}

AtomicReplace::~AtomicReplace() { Abort(); }

void AtomicReplace::Abort() {
  fd_.reset();
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

Status AtomicReplace::Fail(Status why) {
  Abort();
  return why;
}

Status AtomicReplace::Open() {
  Abort();
  struct stat st {};
  bool replaces_file = false;
  if (::lstat(target_.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return Status::SystemError(L"cannot replace " + Shown(target_), EISDIR);
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
      return Status::SystemError(L"cannot replace " + Shown(target_), EINVAL);
    replaces_file = S_ISREG(st.st_mode);
  } else if (errno != ENOENT) {
    return Status::SystemError(L"cannot replace " + Shown(target_), errno);
  }
  const bool private_file = options_.mode == ReplaceOptions::Mode::kPrivate;
  const fs::path folder = FolderOf(target_);
  const std::string stem = "." + target_.filename().native() + ".";
  RemoveAbandoned(folder, stem);
  for (int attempt = 0; attempt < 100 && !fd_; ++attempt) {
    fs::path temp = folder / (stem + RandomSuffix());
    // The umask applies to a new file's 0666 as to any file made here.
    fd_ = CreateExclusive(temp, private_file ? 0600 : 0666);
    if (fd_) {
      // Held until the rename: the mark of a save under way (RemoveAbandoned).
      (void)::flock(fd_.get(), LOCK_EX | LOCK_NB);
      temp_ = std::move(temp);
    } else if (errno != EEXIST) {
      break;
    }
  }
  if (!fd_) return Status::SystemError(L"cannot create a temporary file in " + Shown(folder), errno);
  int mode = private_file ? 0600 : replaces_file ? static_cast<int>(st.st_mode & 07777) : -1;
  if (mode >= 0 && ::fchmod(fd_.get(), static_cast<mode_t>(mode)) != 0)
    return Fail(Status::SystemError(L"cannot set the permissions of the new " + Shown(target_), errno));
  return Status::Ok();
}

Status AtomicReplace::Write(std::string_view data) {
  if (!fd_) return Status::Error(L"cannot write " + Shown(target_) + L": the file is not open");
  if (!WriteAll(fd_.get(), data)) return Fail(Status::SystemError(L"cannot write " + Shown(target_), errno));
  return Status::Ok();
}

Status AtomicReplace::Commit() {
  if (!fd_) return Status::Error(L"cannot write " + Shown(target_) + L": the file is not open");
  if (::fsync(fd_.get()) != 0)
    return Fail(Status::SystemError(L"cannot flush " + Shown(target_) + L" to the disk", errno));
  UniqueFd held(::dup(fd_.get()));  // the lock stays on until the rename
  if (!fd_.Close()) return Fail(Status::SystemError(L"cannot write " + Shown(target_), errno));
  struct stat st {};
  if (options_.keep_backup && ::lstat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode))
    if (Status s = MakeBackup(target_, BackupPathOf(target_)); !s) return Fail(std::move(s));
  if (::rename(temp_.c_str(), target_.c_str()) != 0)
    return Fail(Status::SystemError(L"cannot replace " + Shown(target_), errno));
  temp_.clear();
  UniqueFd folder(::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder) (void)::fsync(folder.get());  // the rename itself reaches the disk; the file is in place already
  return Status::Ok();
}

Status ReplaceFile(const fs::path& target, std::string_view content, ReplaceOptions options) {
  AtomicReplace file(target, options);
  if (Status s = file.Open(); !s) return s;
  if (Status s = file.Write(content); !s) return s;
  return file.Commit();
}

}  // namespace sb
