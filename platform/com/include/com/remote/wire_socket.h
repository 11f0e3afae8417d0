#pragma once
// Unix domain sockets for the wire: listening, connecting, the peer check and
// framing. A frame is a 32-bit little-endian body length, then the body.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "base/files/unique_fd.h"
#include "base/status.h"

namespace sb::com::wire {

using UniqueFd = sb::UniqueFd;

// A listening socket at `path`. Its folder is made (mode 0700) and must be
// owned by this user with no access for others; a stale socket file left by
// a dead process is replaced. The socket file itself is mode 0600. On failure
// the reason.
[[nodiscard]] Result<UniqueFd> Listen(const std::filesystem::path& path);

// Connects to the socket at `path`; empty when nobody listens there (missing
// file, refused connection) or the listener is not this user.
[[nodiscard]] UniqueFd Connect(const std::filesystem::path& path);

// Whether the process at the other end of a connected socket runs as this
// process's effective user (the kernel's peer credentials).
[[nodiscard]] bool PeerIsOwnUser(int fd);

enum class ReadStatus { kOk, kClosed, kMalformed, kNothing };

// Reads one frame. kClosed: the peer closed (or the connection broke) at a
// frame boundary or inside one; kMalformed: a length over kMaxMessageBytes.
[[nodiscard]] ReadStatus ReadFrame(int fd, std::vector<std::uint8_t>& body);
// As ReadFrame, but kNothing at once when no byte of a frame is there yet
// (once a frame has begun, it is read whole).
[[nodiscard]] ReadStatus TryReadFrame(int fd, std::vector<std::uint8_t>& body);

// Writes one frame whole; false when the connection is gone. Callers that
// share a socket between threads serialise their writes.
[[nodiscard]] bool WriteFrame(int fd, std::span<const std::uint8_t> body);

// Appends the frame header for a body of `size` bytes to `out`; false (and
// nothing appended) for a body over kMaxMessageBytes.
[[nodiscard]] bool AppendFrameHeader(std::size_t size, std::vector<std::uint8_t>& out);
// The same written over the kFrameHeaderBytes at `at`, for a body encoded
// in place after room left for its header.
inline constexpr std::size_t kFrameHeaderBytes = 4;
[[nodiscard]] bool PutFrameHeader(std::size_t size, std::uint8_t* at);
// Writes `head` and then `tail` in one go: bytes that together are whole
// frames (each a header and its body); false when the connection is gone.
[[nodiscard]] bool WriteFrames(int fd, std::span<const std::uint8_t> head, std::span<const std::uint8_t> tail = {});

// Frames read ahead: each read from the socket takes whatever it holds, and
// the frames come out of the buffer one by one, sparing a read (and a
// system call) per header and per body. One reader at a time: callers that
// share it serialise their reads.
class FrameReader {
 public:
  // Bytes from wherever they come: up to `size` into `out`, `*got` of them.
  // kOk with *got > 0, kNothing when none wait now, kClosed or kMalformed
  // when none will come any more.
  using Source = std::function<ReadStatus(std::uint8_t* out, std::size_t size, std::size_t* got)>;

  // The next frame into `body`. Never waits: kNothing when no whole frame
  // is buffered and the socket holds no more for now (a begun frame stays
  // buffered for the next call); kClosed when the peer closed or the
  // connection broke; kMalformed for a length over kMaxMessageBytes. A file
  // descriptor that comes with the bytes is kept for TakeDescriptor.
  [[nodiscard]] ReadStatus TryNext(int fd, std::vector<std::uint8_t>& body);
  // The same with the bytes taken from `source`.
  [[nodiscard]] ReadStatus TryNext(const Source& source, std::vector<std::uint8_t>& body);
  // Whether a whole frame waits in the buffer (the socket is not asked).
  bool HasFrame() const;
  // The last file descriptor that came with the bytes, handed over, or an
  // empty holder.
  UniqueFd TakeDescriptor();
  // Forgets what is buffered.
  void Discard();

  FrameReader() = default;
  FrameReader(const FrameReader&) = delete;
  FrameReader& operator=(const FrameReader&) = delete;

 private:
  std::vector<std::uint8_t> buffer_;
  std::size_t start_ = 0;  // first unread byte
  std::size_t end_ = 0;    // past the last buffered byte
  UniqueFd descriptor_;
};

// Writes `bytes` with the file descriptor `fd` passed along (SCM_RIGHTS);
// false when the connection is gone.
[[nodiscard]] bool WriteWithDescriptor(int socket, std::span<const std::uint8_t> bytes, int fd);

}  // namespace sb::com::wire
