/*
 * Replaces a file's content by writing a temporary file and renaming it over the target, so
 * readers never see a half-written one. Open creates the temporary file, Write appends to it and
 * may be called repeatedly, and Commit flushes it, keeps a backup if asked, and renames it. These
 * calls share the descriptor and the temporary path; Abort drops both after a failed write or
 * commit, on reopening and on destruction, so an uncommitted file is not left behind.
 */
#include "cad/dxf/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace cad::dxf {

namespace {

DxfError SystemError(const std::string& what, const std::filesystem::path& file, int err) {
  return DxfError{0, what + " " + file.string() + ": " + std::strerror(err)};
}

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A write may take only part of the data: if 4 of 10 bytes go out, the loop goes on with the
    // other 6.
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The .bak keeps the previous content: a hard link when the file system
// allows one (instant, and the target is never missing), else a copy.
std::optional<DxfError> MakeBackup(const std::filesystem::path& target, const std::filesystem::path& bak) {
  // link fails when the name exists, so the old backup goes first; ENOENT only means there was
  // none.
  if (::unlink(bak.c_str()) != 0 && errno != ENOENT)
    return SystemError("cannot replace the backup", bak, errno);
  if (::link(target.c_str(), bak.c_str()) == 0) return std::nullopt;
  std::error_code ec;
  std::filesystem::copy_file(target, bak, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) return DxfError{0, "cannot make the backup " + bak.string() + ": " + ec.message()};
  return std::nullopt;
}

}  // namespace

std::filesystem::path BackupPathOf(const std::filesystem::path& target) {
  std::filesystem::path bak = target;
  bak.replace_extension(".bak");
  return bak;
}

AtomicFileWriter::~AtomicFileWriter() { Abort(); }

void AtomicFileWriter::Abort() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

std::optional<DxfError> AtomicFileWriter::Open(const std::filesystem::path& target) {
  Abort();
  target_ = target;
  std::filesystem::path dir = target.parent_path().empty() ? "." : target.parent_path();
  // rename works only within one file system, so the temporary file goes in the target's own
  // directory.
  std::string temp = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
  struct stat st {};
  mode_t mode = 0644;  // as a new file would get it, less the umask
  if (::stat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return SystemError("cannot replace", target, EISDIR);
    mode = st.st_mode & 07777;
  } else {
    // The umask can be read only by setting it, so it is put back at once; 027 turns 0644 into
    // 0640.
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode &= ~mask;
  }
  fd_ = ::mkstemp(temp.data());
  if (fd_ < 0) return SystemError("cannot create a temporary file in", dir, errno);
  temp_ = temp;
  // mkstemp creates the file as 0600, so the wanted mode is set explicitly.
  if (::fchmod(fd_, mode) != 0) {
    int err = errno;
    Abort();
    return SystemError("cannot set the mode of the new", target, err);
  }
  return std::nullopt;
}

std::optional<DxfError> AtomicFileWriter::Write(std::string_view data) {
  if (fd_ < 0) return DxfError{0, "cannot write " + target_.string() + ": the file is not open"};
  if (!WriteAll(fd_, data)) {
    int err = errno;
    Abort();
    return SystemError("cannot write", target_, err);
  }
  return std::nullopt;
}

std::optional<DxfError> AtomicFileWriter::Commit(bool keep_backup) {
  if (fd_ < 0) return DxfError{0, "cannot write " + target_.string() + ": the file is not open"};
  auto fail = [&](const std::string& what, int err) {
    Abort();
    return SystemError(what, target_, err);
  };
  if (::fsync(fd_) != 0) return fail("cannot flush", errno);
  int fd = fd_;
  // Cleared before the close, so that Abort does not close the descriptor again if the close
  // fails.
  fd_ = -1;
  if (::close(fd) != 0) return fail("cannot write", errno);
  if (keep_backup && ::access(target_.c_str(), F_OK) == 0) {
    if (auto e = MakeBackup(target_, BackupPathOf(target_))) {
      Abort();
      return e;
    }
  }
  if (::rename(temp_.c_str(), target_.c_str()) != 0) return fail("cannot replace", errno);
  // The temporary name is gone after the rename; clearing it leaves Abort nothing to unlink.
  temp_.clear();
  std::filesystem::path dir = target_.parent_path().empty() ? "." : target_.parent_path();
  Fd d;
  // A failure from here on is not reported, since the target is already replaced.
  d.fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (d.fd >= 0) ::fsync(d.fd);  // the rename itself reaches the disk
  return std::nullopt;
}

std::optional<DxfError> ReplaceFileAtomically(const std::filesystem::path& target, std::string_view content,
                                              bool keep_backup) {
  AtomicFileWriter writer;
  if (auto e = writer.Open(target)) return e;
  if (auto e = writer.Write(content)) return e;
  return writer.Commit(keep_backup);
}

}  // namespace cad::dxf
