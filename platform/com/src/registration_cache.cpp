#include "registration_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <string>

#include "base/files/unique_fd.h"

namespace sb::com {
namespace {

struct Stamp {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  long long mtime_ns = 0;
  bool operator==(const Stamp&) const = default;
};

Stamp StampOf(const struct stat& st) {
  return Stamp{st.st_dev, st.st_ino, st.st_size,
               static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
}

struct Remembered {
  UniqueFd fd;  // the file read, held open
  Stamp stamp;
  Registration what;
};

struct Cache {
  std::mutex mu;
  std::map<std::string, Remembered> files;  // a handful: one per class in use

  void Forget(const std::string& file) {
    auto it = files.find(file);
    if (it != files.end()) files.erase(it);
  }
};
// Never destroyed: lookups may run while the process exits.
Cache& TheCache() {
  static auto* cache = new Cache;
  return *cache;
}

}  // namespace

bool ReadRegistrationCached(const std::filesystem::path& file, Registration& out, bool* fresh) {
  if (fresh) *fresh = true;
  Cache& c = TheCache();
  std::lock_guard lock(c.mu);
  struct stat st{};
  if (::stat(file.c_str(), &st) != 0) {
    c.Forget(file.native());
    return false;
  }
  auto it = c.files.find(file.native());
  if (it != c.files.end() && it->second.stamp == StampOf(st)) {
    out = it->second.what;
    if (fresh) *fresh = false;
    return true;
  }
  c.Forget(file.native());
  // Opened first and read through the path after: should the file be
  // replaced in between, what is kept is at least as new as the stamp, and
  // the next lookup sees the stamp differ and reads again.
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return false;
  struct stat opened{};
  Registration read;
  if (::fstat(fd.get(), &opened) != 0 || !ReadRegistration(file, read)) return false;
  c.files[file.native()] = Remembered{std::move(fd), StampOf(opened), read};
  out = read;
  return true;
}

}  // namespace sb::com
