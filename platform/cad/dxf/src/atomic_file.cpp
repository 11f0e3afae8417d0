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
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The .bak keeps the previous content: a hard link when the file system
// allows one (instant, and the target is never missing), else a copy.
std::optional<DxfError> MakeBackup(const std::filesystem::path& target, const std::filesystem::path& bak) {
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

std::optional<DxfError> ReplaceFileAtomically(const std::filesystem::path& target, std::string_view content,
                                              bool keep_backup) {
  std::filesystem::path dir = target.parent_path().empty() ? "." : target.parent_path();
  std::string temp = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
  Fd out;
  out.fd = ::mkstemp(temp.data());
  if (out.fd < 0) return SystemError("cannot create a temporary file in", dir, errno);
  auto fail = [&](const std::string& what, int err) {
    ::unlink(temp.c_str());
    return SystemError(what, target, err);
  };
  struct stat st {};
  mode_t mode = 0644;  // as a new file would get it, less the umask
  if (::stat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return fail("cannot replace", EISDIR);
    mode = st.st_mode & 07777;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode &= ~mask;
  }
  if (::fchmod(out.fd, mode) != 0) return fail("cannot set the mode of the new", errno);
  if (!WriteAll(out.fd, content)) return fail("cannot write", errno);
  if (::fsync(out.fd) != 0) return fail("cannot flush", errno);
  if (::close(out.fd) != 0) {
    out.fd = -1;
    return fail("cannot write", errno);
  }
  out.fd = -1;
  if (keep_backup && ::access(target.c_str(), F_OK) == 0) {
    if (auto e = MakeBackup(target, BackupPathOf(target))) {
      ::unlink(temp.c_str());
      return e;
    }
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) return fail("cannot replace", errno);
  Fd d;
  d.fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (d.fd >= 0) ::fsync(d.fd);  // the rename itself reaches the disk
  return std::nullopt;
}

}  // namespace cad::dxf
