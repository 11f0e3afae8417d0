#pragma once
// The fast way between two processes of one connection: a shared memory file
// holding one byte ring per direction. A message is copied into the ring and
// the peer, when it is looking, sees it without a system call on either side.
// The connection's socket stays for what a ring cannot do: it hands the
// memory file over once, carries a one-byte doorbell when the peer's reader
// sleeps, and tells either side when the other one is gone.
//
// The peer shares the memory, so everything read from it is checked before
// use: positions that cannot be (more bytes than the ring holds) make the
// ring broken, and the connection is dropped as for a malformed message. The
// file is sealed against shrinking, so the peer cannot pull the pages from
// under us.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "base/files/unique_fd.h"

namespace sb::com {

// One direction. Writers of a ring serialise among themselves, and so do
// its readers; a writer and a reader may work at the same time.
class ByteRing {
 public:
  enum class ReadResult { kOk, kNothing, kBroken };

  // The control words of a ring, in the shared file.
  struct alignas(64) Control {
    alignas(64) std::atomic<std::uint64_t> head;  // bytes ever written (the writer's)
    alignas(64) std::atomic<std::uint64_t> tail;  // bytes ever read (the reader's)
    // Set by the reader's process while its reader thread sleeps on the
    // socket: a writer then rings the doorbell.
    alignas(64) std::atomic<std::uint32_t> reader_asleep;
    // Set by a writer that waits for room; the reader wakes it through
    // `room` (a futex) once it has read.
    alignas(64) std::atomic<std::uint32_t> writer_waiting;
    std::atomic<std::uint32_t> room;
    // The processor the writer last wrote from, plus one (0: not yet).
    std::atomic<std::uint32_t> writer_cpu;
  };
  static_assert(std::atomic<std::uint64_t>::is_always_lock_free);

  ByteRing(Control* control, std::uint8_t* data, std::size_t capacity)
      : c_(control), data_(data), capacity_(capacity) {}

  // Writes `first` then `second` whole, waiting for room while the ring is
  // full. `ring_doorbell` runs when the reader sleeps and bytes came in for
  // it; it answers false when the peer is gone. `gone` is asked between
  // waits for room. False when the bytes could not all be written (gone, or
  // the ring broken).
  [[nodiscard]] bool Write(std::span<const std::uint8_t> first, std::span<const std::uint8_t> second,
                           const std::function<bool()>& ring_doorbell, const std::function<bool()>& gone);

  // Copies up to `size` waiting bytes to `out`; never waits. kOk with
  // `*read` > 0; kNothing when none wait.
  [[nodiscard]] ReadResult Read(std::uint8_t* out, std::size_t size, std::size_t* read);
  // Whether bytes wait to be read (or the ring is broken: a read tells).
  bool Readable() const;

  // The reader's process is about to sleep on the socket (true) or woke
  // (false). After marking itself asleep it looks again at the ring: the
  // writer publishes before it looks at the mark, so one of them sees the
  // other.
  void MarkReaderAsleep(bool asleep);

  // The processor the writer last wrote from; -1 when not known.
  int WriterCpu() const;

 private:
  bool WaitForRoom(std::uint64_t head, const std::function<bool()>& gone);
  void WakeWriter();

  Control* c_;
  std::uint8_t* data_;
  std::size_t capacity_;
  // Our own counts, under the writers' and the readers' lock: the peer can
  // scribble on the shared ones.
  std::uint64_t write_pos_ = 0;
  std::uint64_t read_pos_ = 0;
  // The writers': the reader's count when last looked at, and the
  // processor last stored in writer_cpu.
  std::uint64_t tail_seen_ = 0;
  std::uint32_t cpu_told_ = 0;
};

// The two rings of one connection in one shared memory file.
class SharedRings {
 public:
  // Bytes each ring holds. A longer message goes through in pieces.
  static constexpr std::size_t kCapacity = std::size_t{1} << 20;

  // A fresh file, for the side that dials; null when the system has none to
  // give. That side writes into ring 0.
  static std::unique_ptr<SharedRings> Create();
  // The file the dialling peer handed over (closed on failure); null unless
  // it is sealed against shrinking and of the right size. This side writes
  // into ring 1.
  static std::unique_ptr<SharedRings> Adopt(UniqueFd fd);

  ~SharedRings();
  SharedRings(const SharedRings&) = delete;
  SharedRings& operator=(const SharedRings&) = delete;

  // The file, to hand to the peer (still owned here).
  int fd() const { return fd_.get(); }
  ByteRing& out() { return out_; }
  ByteRing& in() { return in_; }

 private:
  SharedRings(UniqueFd fd, void* map, std::size_t size, int out_index);
  static std::size_t FileSize();

  UniqueFd fd_;
  void* map_;
  std::size_t size_;
  ByteRing out_;
  ByteRing in_;
};

// The pace of a thread that looks again and again for a message before it
// sleeps on it. When the peer last ran on this very processor (or on a
// machine of one processor) every look that finds nothing yields, since the
// answer cannot come before the peer has had its turn here. Otherwise the
// peer works elsewhere and the looks only pause: a yield would hand the
// processor to any other program for a whole time slice, and the answer
// would wait for the slice's end. A yield now and then still lets in a peer
// that moved here since it last wrote.
class SpinPacer {
 public:
  // One look found nothing. `peer_cpu`: where the peer last ran, -1 when
  // not known (then it yields every few looks).
  void Idle(int peer_cpu);
  // Whether `deadline` has passed: the clock is read every few asks only
  // (it costs as much as a look), so the answer may come a few looks late.
  bool Past(std::chrono::steady_clock::time_point deadline);

 private:
  unsigned looks_ = 0;
  unsigned clock_skips_ = 0;
  bool past_ = false;
  bool here_ = false;  // the peer last ran on our processor
};

}  // namespace sb::com
