#include "atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/file_names.h"
#include "base/text.h"

namespace sb::sheet::xlsx {

namespace {
std::wstring Reason() { return FromUtf8(std::strerror(errno)); }

mode_t CurrentUmask() {
  // The mask can only be read by setting it, so it is put back at once.
  mode_t m = umask(0);
  umask(m);
  return m;
}
}  // namespace

AtomicFile::~AtomicFile() {
  if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
}

Status AtomicFile::Create() {
  std::filesystem::path folder = target_.parent_path().empty() ? "." : target_.parent_path();
  std::string pattern = (folder / ("." + target_.filename().string() + ".XXXXXX")).string();
  int fd = ::mkstemp(pattern.data());
  if (fd < 0) return Status::Error(L"cannot create a file in " + sb::WideFromPath(folder) + L": " + Reason());
  ::fchmod(fd, 0666 & ~CurrentUmask());
  ::close(fd);
  temp_ = pattern;
  return Status::Ok();
}

Status AtomicFile::Commit() {
  int fd = ::open(temp_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) {
    Status s = Status::Error(L"cannot flush " + sb::WideFromPath(temp_) + L" to disk: " + Reason());
    if (fd >= 0) ::close(fd);
    return s;
  }
  ::close(fd);
  if (::rename(temp_.c_str(), target_.c_str()) != 0)
    return Status::Error(L"cannot replace " + sb::WideFromPath(target_) + L": " + Reason());
  committed_ = true;
  std::filesystem::path folder = target_.parent_path().empty() ? "." : target_.parent_path();
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);  // the rename itself reaches the disk
    ::close(dir);
  }
  return Status::Ok();
}

}  // namespace sb::sheet::xlsx
