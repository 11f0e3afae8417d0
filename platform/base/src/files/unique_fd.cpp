#include "base/files/unique_fd.h"

#include <unistd.h>

namespace sb {

UniqueFd& UniqueFd::operator=(UniqueFd&& o) noexcept {
  if (this != &o) reset(o.release());
  return *this;
}

void UniqueFd::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

bool UniqueFd::Close() {
  // Linux releases the descriptor even when close fails (EINTR included), so
  // it is never retried.
  return ::close(release()) == 0;
}

}  // namespace sb
