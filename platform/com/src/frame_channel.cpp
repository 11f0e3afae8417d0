// Frames between processes (see frame_channel.h).
#include "frame_channel.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/trace.h"
#include "com/remote/wire_codec.h"

namespace sb::com {

namespace {

// How long the reader thread keeps away after the last thread that read for
// itself stopped, and how often it looks meanwhile.
constexpr auto kReaderQuiet = std::chrono::milliseconds(1);

// The dialling side's first message when it hands over the shared rings
// (the memory file goes with it). It is no well-formed message of the wire.
constexpr std::uint8_t kRingsHello[] = {'s', 'b', '-', 'r', 'i', 'n', 'g', 's', '/', '1'};

bool IsRingsHello(const std::vector<std::uint8_t>& body) {
  return body.size() == sizeof kRingsHello && std::equal(body.begin(), body.end(), kRingsHello);
}

}  // namespace

FrameChannel::FrameChannel(wire::UniqueFd fd, bool dialled)
    : fd_(std::move(fd)), wake_fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), dialled_(dialled) {}

bool FrameChannel::OfferRings() {
  auto rings = SharedRings::Create();
  if (!rings) return true;
  std::vector<std::uint8_t> hello;
  (void)wire::AppendFrameHeader(sizeof kRingsHello, hello);
  hello.insert(hello.end(), std::begin(kRingsHello), std::end(kRingsHello));
  if (!wire::WriteWithDescriptor(fd_.get(), hello, rings->fd())) return false;
  rings_ = std::move(rings);
  shared_.store(true, std::memory_order_release);
  return true;
}

long FrameChannel::PeerPid() const {
  ucred cred{};
  socklen_t len = sizeof cred;
  return ::getsockopt(fd_.get(), SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 ? cred.pid : 0;
}

void FrameChannel::Shutdown() { ::shutdown(fd_.get(), SHUT_RDWR); }

namespace {

// Encodes `message` as one frame at the end of `out`, its header written
// once the body's size is known; `out` is left as it was when it does not
// fit the wire.
template <typename Message>
bool AppendFrame(const Message& message, std::vector<std::uint8_t>& out) {
  const std::size_t start = out.size();
  out.resize(start + wire::kFrameHeaderBytes);
  if (!wire::Encode(message, out) ||
      !wire::PutFrameHeader(out.size() - start - wire::kFrameHeaderBytes, out.data() + start)) {
    out.resize(start);
    return false;
  }
  return true;
}

// The buffers of one write keep their room between calls, but not the room
// of a rare large message.
constexpr std::size_t kKeptRoom = 1 << 20;

void Trim(std::vector<std::uint8_t>& buffer) {
  buffer.clear();
  if (buffer.capacity() > kKeptRoom) buffer.shrink_to_fit();
}

}  // namespace

void FrameChannel::TakeReleasesLocked() {
  {
    std::lock_guard lock(spin_mu_);
    releases_due_.swap(releases_);
  }
  releases_out_.clear();
  for (const wire::Release& release : releases_due_) (void)AppendFrame(release, releases_out_);
  releases_due_.clear();
}

template <typename Message>
FrameChannel::SendResult FrameChannel::SendOne(const Message& message) {
  std::lock_guard lock(write_mu_);
  message_out_.clear();
  if (!AppendFrame(message, message_out_)) return SendResult::kTooLarge;
  TakeReleasesLocked();
  const bool sent = WriteLocked(releases_out_, message_out_);
  Trim(message_out_);
  Trim(releases_out_);
  return sent ? SendResult::kSent : SendResult::kGone;
}

bool FrameChannel::WriteLocked(std::span<const std::uint8_t> head, std::span<const std::uint8_t> tail) {
  if (!shared_.load(std::memory_order_acquire)) return wire::WriteFrames(fd_.get(), head, tail);
  const int fd = fd_.get();
  return rings_->out().Write(
      head, tail,
      [fd] {
        // One byte wakes the peer's reader; a full socket already holds
        // enough of them.
        const std::uint8_t bell = 0;
        ssize_t n;
        do {
          n = ::send(fd, &bell, 1, MSG_DONTWAIT | MSG_NOSIGNAL);
        } while (n < 0 && errno == EINTR);
        return n == 1 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
      },
      [this] { return down_.load(); });
}

FrameChannel::SendResult FrameChannel::Send(const wire::Request& message) { return SendOne(message); }
FrameChannel::SendResult FrameChannel::Send(const wire::Reply& message) { return SendOne(message); }
FrameChannel::SendResult FrameChannel::Send(const wire::Release& message) { return SendOne(message); }

void FrameChannel::SendRelease(const wire::Release& release) {
  bool now;
  {
    std::lock_guard lock(spin_mu_);
    now = reader_polling_ && spinning_callers_ == 0;
    if (!now) releases_.push_back(release);
  }
  if (now) (void)SendOne(release);
}

FrameChannel::ReadResult FrameChannel::Read(int timeout_ms, std::vector<std::uint8_t>& body) {
  const bool shared = shared_.load(std::memory_order_acquire);
  // A thread spinning for its reply looks here again and again: with
  // nothing new in the ring that is one load, no lock.
  if (timeout_ms == 0 && shared && !frame_buffered_.load(std::memory_order_relaxed) && !rings_->in().Readable())
    return ReadResult::kNothing;
  if (timeout_ms != 0 && !frame_buffered_.load()) {
    if (shared) {
      const ReadResult slept = SleepOnRing(timeout_ms);
      if (slept != ReadResult::kHandled) return slept;
    } else {
      pollfd ready[2] = {{fd_.get(), POLLIN, 0}, {wake_fd_.get(), POLLIN, 0}};
      int rc = ::poll(ready, wake_fd_ ? 2 : 1, timeout_ms);
      if (rc == 0 || (rc < 0 && errno == EINTR)) return ReadResult::kNothing;
      if (rc < 0) return ReadResult::kGone;
      if (wake_fd_ && (ready[1].revents & POLLIN)) {
        std::uint64_t count;
        (void)!::read(wake_fd_.get(), &count, sizeof count);
      }
      if (!(ready[0].revents & (POLLIN | POLLHUP | POLLERR))) return ReadResult::kNothing;
    }
    std::lock_guard lock(spin_mu_);
    if (spinning_callers_ > 0) return ReadResult::kNothing;  // theirs to read
  }
  std::unique_lock lock(read_mu_, std::try_to_lock);
  if (!lock.owns_lock()) return ReadResult::kNothing;  // someone else is reading it
  body.clear();
  // Another reader may have taken what woke us: this read does not wait.
  // Looked at again under the lock: the rings are taken over under it.
  wire::ReadStatus status;
  if (shared_.load(std::memory_order_acquire)) {
    status = frames_.TryNext(
        [&ring = rings_->in()](std::uint8_t* out, std::size_t size, std::size_t* got) {
          switch (ring.Read(out, size, got)) {
            case ByteRing::ReadResult::kOk: return wire::ReadStatus::kOk;
            case ByteRing::ReadResult::kNothing: return wire::ReadStatus::kNothing;
            case ByteRing::ReadResult::kBroken: break;
          }
          SB_TRACE("com", "dropping a connection: its ring is broken");
          return wire::ReadStatus::kClosed;
        },
        body);
  } else {
    status = frames_.TryNext(fd_.get(), body);
    // Descriptors have no business on the socket, but with the first
    // message of a dialling peer that hands over its rings.
    UniqueFd passed = status == wire::ReadStatus::kOk ? frames_.TakeDescriptor() : UniqueFd();
    if (status == wire::ReadStatus::kOk && IsRingsHello(body)) {
      // Only a server takes rings, and only with their memory file.
      if (!passed || dialled_ || !AdoptRings(std::move(passed))) {
        SB_TRACE("com", "dropping a connection: shared rings not fit for use");
        return ReadResult::kGone;
      }
      return ReadResult::kHandled;
    }
  }
  frame_buffered_.store(frames_.HasFrame());
  lock.unlock();
  if (status == wire::ReadStatus::kNothing) return ReadResult::kNothing;
  if (status == wire::ReadStatus::kMalformed) SB_TRACE("com", "dropping a connection: message over the size limit");
  if (status != wire::ReadStatus::kOk) return ReadResult::kGone;
  return ReadResult::kFrame;
}

int FrameChannel::PeerCpu() const {
  return shared_.load(std::memory_order_acquire) ? rings_->in().WriterCpu() : -1;
}

bool FrameChannel::AdoptRings(UniqueFd fd) {
  if (shared_.load()) return false;  // handed over twice
  rings_ = SharedRings::Adopt(std::move(fd));
  if (!rings_) return false;
  // Whatever the socket holds after the hello are doorbells.
  frames_.Discard();
  frame_buffered_.store(false);
  shared_.store(true, std::memory_order_release);
  return true;
}

FrameChannel::ReadResult FrameChannel::SleepOnRing(int timeout_ms) {
  ByteRing& ring = rings_->in();
  ring.MarkReaderAsleep(true);
  bool hung_up = false;
  if (!ring.Readable()) {
    pollfd ready[2] = {{fd_.get(), POLLIN, 0}, {wake_fd_.get(), POLLIN, 0}};
    const int rc = ::poll(ready, wake_fd_ ? 2 : 1, timeout_ms);
    if (rc < 0 && errno != EINTR) hung_up = true;
    if (rc > 0 && wake_fd_ && (ready[1].revents & POLLIN)) {
      std::uint64_t count;
      (void)!::read(wake_fd_.get(), &count, sizeof count);
    }
    if (rc > 0 && (ready[0].revents & (POLLIN | POLLHUP | POLLERR))) hung_up = !TakeDoorbells();
  }
  ring.MarkReaderAsleep(false);
  // What the peer wrote before it went is still read.
  if (ring.Readable()) return ReadResult::kHandled;
  return hung_up ? ReadResult::kGone : ReadResult::kNothing;
}

bool FrameChannel::TakeDoorbells() {
  std::uint8_t bells[256];
  // Bounded: a peer that keeps ringing wakes the next sleep at once instead.
  for (int reads = 0; reads < 16; ++reads) {
    const ssize_t n = ::recv(fd_.get(), bells, sizeof bells, MSG_DONTWAIT);
    if (n > 0) continue;
    if (n == 0) return false;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK;
  }
  return true;
}

void FrameChannel::StartReading() {
  std::lock_guard lock(spin_mu_);
  ++spinning_callers_;
}

void FrameChannel::StopReading(bool hand_over) {
  bool wake;
  {
    std::lock_guard lock(spin_mu_);
    --spinning_callers_;
    last_read_end_ = Clock::now();
    if (hand_over) handed_over_ = true;
    wake = hand_over && reader_polling_;
  }
  if (!hand_over) return;
  spin_cv_.notify_all();
  // A whole message may wait in the buffer with nothing more to come on the
  // socket: the reader thread must not sit in its poll meanwhile.
  if (wake && wake_fd_) {
    const std::uint64_t one = 1;
    (void)!::write(wake_fd_.get(), &one, sizeof one);
  }
}

bool FrameChannel::AwaitReaderTurn() {
  {
    // While threads read for themselves, stay out of their way; messages
    // already read ahead are handled first, whoever reads.
    std::unique_lock lock(spin_mu_);
    while (!frame_buffered_.load() &&
           (spinning_callers_ > 0 || (!handed_over_ && Clock::now() - last_read_end_ < kReaderQuiet)))
      spin_cv_.wait_for(lock, kReaderQuiet);
    handed_over_ = false;
    reader_polling_ = true;
  }
  // Releases left waiting by the last run of calls go now.
  std::lock_guard lock(write_mu_);
  TakeReleasesLocked();
  if (releases_out_.empty()) return true;
  const bool sent = WriteLocked(releases_out_);
  Trim(releases_out_);
  return sent;
}

void FrameChannel::EndReaderTurn() {
  std::lock_guard lock(spin_mu_);
  reader_polling_ = false;
}

}  // namespace sb::com
