// Unix domain sockets for the wire (see wire_socket.h).
#include "com/remote/wire_socket.h"

#include <errno.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "base/file_names.h"
#include "base/paths.h"
#include "base/text.h"
#include "base/trace.h"
#include "com/remote/wire_format.h"

namespace sb::com::wire {
namespace fs = std::filesystem;

namespace {

// The length prefix is little-endian: bytes 2C 01 00 00 give 0x2C + (1 << 8) = 300. The top byte
// is widened to unsigned first, since 0x80 or more shifted by 24 does not fit a signed int.
std::uint32_t FrameSize(const std::uint8_t* header) {
  return header[0] | (header[1] << 8) | (header[2] << 16) | (static_cast<std::uint32_t>(header[3]) << 24);
}

bool FillAddress(const fs::path& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  const std::string& s = path.native();
  // The terminating zero must fit too. A path that is too long is refused, as a cut one would name
  // a different file.
  if (s.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, s.c_str(), s.size() + 1);
  return true;
}

// The folder must be ours and closed to everybody else, or another user could
// swap the socket under us.
Status FolderIsPrivate(const fs::path& dir) {
  try {
    EnsurePrivateDir(dir);
  } catch (const fs::filesystem_error& e) {
    return Status::Error(L"cannot create the runtime folder " + WideFromPath(dir) + L": " +
                         FromUtf8(e.code().message()));
  }
  return CheckPrivateDir(dir);
}

// Loops because a stream may deliver fewer bytes than asked for. Close and error both give false,
// and so does EAGAIN, so the descriptor should be a blocking one. A size of 0 succeeds without
// touching the socket.
bool ReadAll(int fd, std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::recv(fd, data, size, 0);
    if (n == 0) return false;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

Result<UniqueFd> Listen(const fs::path& path) {
  if (Status s = FolderIsPrivate(path.parent_path()); !s) return s;
  sockaddr_un addr;
  if (!FillAddress(path, addr)) return Status::Error(L"socket path too long: " + WideFromPath(path));
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return Status::SystemError(L"socket", errno);
  ::unlink(path.c_str());
  // A socket file left from an earlier run would make bind fail with EADDRINUSE, hence the unlink
  // before it. The mode is narrowed before listen, so nobody can connect while the file still has
  // the permissions the umask gave it.
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::chmod(path.c_str(), 0600) != 0 || ::listen(fd.get(), 64) != 0) {
    // Built before the unlink, which may overwrite errno.
    Status s = Status::SystemError(L"cannot listen on " + WideFromPath(path), errno);
    ::unlink(path.c_str());
    return s;
  }
  return fd;
}

// Every failure gives an empty descriptor; the caller does not learn which step failed.
UniqueFd Connect(const fs::path& path) {
  sockaddr_un addr;
  if (!FillAddress(path, addr)) return {};
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return {};
  int rc;
  do {
    rc = ::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return {};
  // The credentials belong to the connected socket, so this check can only follow connect.
  if (!PeerIsOwnUser(fd.get())) {
    SB_TRACE("com", "refusing server at %s: another user", path.c_str());
    return {};
  }
  return fd;
}

bool PeerIsOwnUser(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  // The kernel supplies these credentials, not the peer's messages. If they cannot be read, the
  // peer counts as another user.
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == ::geteuid();
}

namespace {

// Finishes a frame of which `have` header bytes (0 to 4) are already read: with 1, three more go
// to header + 1. The size is checked before the resize, so a bogus length allocates nothing. After
// kClosed the body may be resized but only partly filled.
ReadStatus ReadRest(int fd, std::uint8_t (&header)[4], std::size_t have, std::vector<std::uint8_t>& body) {
  if (!ReadAll(fd, header + have, 4 - have)) return ReadStatus::kClosed;
  std::uint32_t size = FrameSize(header);
  if (size > kMaxMessageBytes) return ReadStatus::kMalformed;
  body.resize(size);
  if (!ReadAll(fd, body.data(), size)) return ReadStatus::kClosed;
  return ReadStatus::kOk;
}

}  // namespace

ReadStatus ReadFrame(int fd, std::vector<std::uint8_t>& body) {
  std::uint8_t header[4];
  return ReadRest(fd, header, 0, body);
}

// Only the first recv does not wait. Once a single byte has arrived, ReadRest blocks until the
// whole frame is in, because there is nowhere to keep a partial one between calls.
ReadStatus TryReadFrame(int fd, std::vector<std::uint8_t>& body) {
  std::uint8_t header[4];
  ssize_t n;
  do {
    n = ::recv(fd, header, 4, MSG_DONTWAIT);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK ? ReadStatus::kNothing : ReadStatus::kClosed;
  if (n == 0) return ReadStatus::kClosed;
  return ReadRest(fd, header, static_cast<std::size_t>(n), body);
}

namespace {

// Sends the parts whole, resuming after partial writes.
bool SendAll(int fd, const iovec (&parts)[2]) {
  std::size_t skip = 0;
  const std::size_t total = parts[0].iov_len + parts[1].iov_len;
  while (skip < total) {
    // Resume after a partial write: move past what went out already.
    iovec now[2];
    int count = 0;
    std::size_t offset = skip;
    for (const iovec& p : parts) {
      // With parts of 4 and 100 bytes and 10 already sent, the first part is passed over (offset
      // becomes 6) and the second resumes at byte 6 with 94 left. Empty parts are passed over as
      // well.
      if (offset >= p.iov_len) {
        offset -= p.iov_len;
        continue;
      }
      now[count++] = {static_cast<std::uint8_t*>(p.iov_base) + offset, p.iov_len - offset};
      offset = 0;
    }
    msghdr msg{};
    msg.msg_iov = now;
    msg.msg_iovlen = count;
    // MSG_NOSIGNAL makes a vanished peer an EPIPE error instead of a SIGPIPE that would end the
    // process.
    ssize_t n = ::sendmsg(fd, &msg, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    skip += static_cast<std::size_t>(n);
  }
  return true;
}

constexpr std::size_t kReadChunk = 64 << 10;

}  // namespace

bool WriteFrame(int fd, std::span<const std::uint8_t> body) {
  // The same limit the readers apply, so no frame goes out that they would answer with kMalformed.
  if (body.size() > kMaxMessageBytes) return false;
  const auto size = static_cast<std::uint32_t>(body.size());
  std::uint8_t header[4] = {static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8),
                            static_cast<std::uint8_t>(size >> 16), static_cast<std::uint8_t>(size >> 24)};
  // iovec has no const form; sendmsg only reads these bytes.
  iovec parts[2] = {{header, 4}, {const_cast<std::uint8_t*>(body.data()), body.size()}};
  return SendAll(fd, parts);
}

// Writes the layout FrameSize reads: 300 becomes 2C 01 00 00. `at` needs room for
// kFrameHeaderBytes; a size over the limit writes nothing.
bool PutFrameHeader(std::size_t size, std::uint8_t* at) {
  if (size > kMaxMessageBytes) return false;
  for (std::size_t i = 0; i < kFrameHeaderBytes; ++i) at[i] = static_cast<std::uint8_t>(size >> (8 * i));
  return true;
}

bool AppendFrameHeader(std::size_t size, std::vector<std::uint8_t>& out) {
  std::uint8_t header[kFrameHeaderBytes];
  if (!PutFrameHeader(size, header)) return false;
  out.insert(out.end(), header, header + kFrameHeaderBytes);
  return true;
}

// Sends both spans as they stand, adding no header and checking no size: the caller has already
// put the headers in.
bool WriteFrames(int fd, std::span<const std::uint8_t> head, std::span<const std::uint8_t> tail) {
  iovec parts[2] = {{const_cast<std::uint8_t*>(head.data()), head.size()},
                    {const_cast<std::uint8_t*>(tail.data()), tail.size()}};
  return SendAll(fd, parts);
}

// Answers from the buffered bytes alone, without reading the socket; a frame only partly there
// counts as none.
bool FrameReader::HasFrame() const {
  if (end_ - start_ < 4) return false;
  return end_ - start_ - 4 >= FrameSize(buffer_.data() + start_);
}

UniqueFd FrameReader::TakeDescriptor() { return std::move(descriptor_); }

// Drops the buffered bytes but keeps the buffer's room and a descriptor not yet taken.
void FrameReader::Discard() { start_ = end_ = 0; }

ReadStatus FrameReader::TryNext(int fd, std::vector<std::uint8_t>& body) {
  return TryNext(
      [this, fd](std::uint8_t* out, std::size_t size, std::size_t* got) {
        *got = 0;
        iovec part{out, size};
        // Room for four descriptors, aligned because the kernel writes cmsghdr structures into it.
        alignas(cmsghdr) char control[CMSG_SPACE(4 * sizeof(int))];
        msghdr msg{};
        msg.msg_iov = &part;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        ssize_t n;
        do {
          n = ::recvmsg(fd, &msg, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
        } while (n < 0 && errno == EINTR);
        // Descriptors are collected before the result is judged, so that received ones get an
        // owner. After a failed recvmsg there are no control messages to walk.
        for (cmsghdr* c = n >= 0 ? CMSG_FIRSTHDR(&msg) : nullptr; c; c = CMSG_NXTHDR(&msg, c)) {
          if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
          const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
          for (std::size_t i = 0; i < count; ++i) {
            int passed;
            std::memcpy(&passed, CMSG_DATA(c) + i * sizeof(int), sizeof passed);
            // Only the last one is kept; a peer that sends more gets them closed.
            descriptor_.reset(passed);
          }
        }
        if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK ? ReadStatus::kNothing : ReadStatus::kClosed;
        if (n == 0) return ReadStatus::kClosed;
        *got = static_cast<std::size_t>(n);
        return ReadStatus::kOk;
      },
      body);
}

// Returns a buffered frame if one is whole, otherwise reads more and looks again. On kNothing the
// partial frame stays for the next call; on kMalformed the position stays too, so the same answer
// repeats until Discard.
ReadStatus FrameReader::TryNext(const Source& source, std::vector<std::uint8_t>& body) {
  for (;;) {
    const std::size_t have = end_ - start_;
    std::size_t need = 4;
    if (have >= 4) {
      const std::uint32_t size = FrameSize(buffer_.data() + start_);
      if (size > kMaxMessageBytes) return ReadStatus::kMalformed;
      if (have - 4 >= size) {
        const auto* from = buffer_.data() + start_ + 4;
        body.assign(from, from + size);
        // With 20 bytes buffered and a 10-byte body, start_ moves to 14 and the other 6 bytes wait
        // for the next call.
        start_ += 4 + size;
        if (start_ == end_) {
          start_ = end_ = 0;
          // The room a big frame took is given back once it is read.
          if (buffer_.size() > kReadChunk) {
            buffer_.resize(kReadChunk);
            buffer_.shrink_to_fit();
          }
        }
        return ReadStatus::kOk;
      }
      need = 4 + size;
    }
    // Room for the begun frame, or a chunk: what is left moves to the front.
    if (start_ > 0) {
      std::memmove(buffer_.data(), buffer_.data() + start_, have);
      start_ = 0;
      end_ = have;
    }
    // Here have < need, so there is always room after end_. A zero-length read would return 0 and
    // be taken for a closed peer.
    buffer_.resize(std::max({buffer_.size(), need, kReadChunk}));
    std::size_t got = 0;
    const ReadStatus status = source(buffer_.data() + end_, buffer_.size() - end_, &got);
    if (status != ReadStatus::kOk) return status;
    end_ += got;
  }
}

// `bytes` should not be empty: a Linux stream socket passes a descriptor only along with data. The
// receiver gets its own duplicate, so `fd` remains the caller's to close.
bool WriteWithDescriptor(int socket, std::span<const std::uint8_t> bytes, int fd) {
  iovec part{const_cast<std::uint8_t*>(bytes.data()), bytes.size()};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr msg{};
  msg.msg_iov = &part;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  cmsghdr* c = CMSG_FIRSTHDR(&msg);
  c->cmsg_level = SOL_SOCKET;
  c->cmsg_type = SCM_RIGHTS;
  c->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
  ssize_t n;
  do {
    n = ::sendmsg(socket, &msg, MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return false;
  // The descriptor went with the first byte; the rest, if any, follows.
  const auto sent = static_cast<std::size_t>(n);
  if (sent == bytes.size()) return true;
  // The remainder carries no control data, or the descriptor would be passed twice.
  iovec parts[2] = {{const_cast<std::uint8_t*>(bytes.data()) + sent, bytes.size() - sent}, {nullptr, 0}};
  return SendAll(socket, parts);
}

}  // namespace sb::com::wire
