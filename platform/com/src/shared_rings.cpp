// Byte rings in shared memory (see shared_rings.h).
#include "shared_rings.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "base/processors.h"

namespace sb::com {

namespace {

// Shared between processes: no FUTEX_PRIVATE_FLAG.
void FutexWait(std::atomic<std::uint32_t>* word, std::uint32_t seen, long timeout_ns) {
  timespec limit{0, timeout_ns};
  (void)::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(word), FUTEX_WAIT, seen, &limit, nullptr, 0);
}

void FutexWakeAll(std::atomic<std::uint32_t>* word) {
  (void)::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(word), FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

// The bytes of two spans as one, from `offset` on, into `out`.
void Gather(std::span<const std::uint8_t> first, std::span<const std::uint8_t> second, std::size_t offset,
            std::uint8_t* out, std::size_t size) {
  if (offset < first.size()) {
    const std::size_t n = std::min(size, first.size() - offset);
    std::memcpy(out, first.data() + offset, n);
    out += n;
    size -= n;
    offset = first.size();
  }
  if (size > 0) std::memcpy(out, second.data() + (offset - first.size()), size);
}

constexpr long kRoomWaitNs = 1'000'000;  // between looks at whether the peer went away

}  // namespace

bool ByteRing::Write(std::span<const std::uint8_t> first, std::span<const std::uint8_t> second,
                     const std::function<bool()>& ring_doorbell, const std::function<bool()>& gone) {
  const std::size_t total = first.size() + second.size();
  std::size_t done = 0;
  // Our own count of what we wrote: the peer can scribble on the shared one.
  std::uint64_t head = write_pos_;
  while (done < total) {
    // The reader's count lives on a line the reader writes: it is looked at
    // only when the room last seen is not enough, which spares most writes
    // a trip of that line between the processors.
    if (head - tail_seen_ + (total - done) > capacity_) {
      const std::uint64_t tail = c_->tail.load(std::memory_order_acquire);
      if (head - tail > capacity_ || tail < tail_seen_) return false;  // the peer broke the ring
      tail_seen_ = tail;
    }
    const std::size_t room = capacity_ - static_cast<std::size_t>(head - tail_seen_);
    if (room == 0) {
      if (!WaitForRoom(head, gone)) return false;
      continue;
    }
    const std::size_t n = std::min(room, total - done);
    const std::size_t at = static_cast<std::size_t>(head % capacity_);
    const std::size_t to_end = std::min(n, capacity_ - at);
    Gather(first, second, done, data_ + at, to_end);
    Gather(first, second, done + to_end, data_, n - to_end);
    done += n;
    head += n;
    write_pos_ = head;
    c_->head.store(head, std::memory_order_release);
    // Stored only when it changed: the line is one the reader reads.
    if (const int cpu = ::sched_getcpu(); cpu >= 0 && static_cast<std::uint32_t>(cpu + 1) != cpu_told_) {
      cpu_told_ = static_cast<std::uint32_t>(cpu + 1);
      c_->writer_cpu.store(cpu_told_, std::memory_order_relaxed);
    }
    // Published before we look at the reader's mark; it marks itself before
    // it looks at what we published.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (c_->reader_asleep.load(std::memory_order_relaxed) && !ring_doorbell()) return false;
  }
  return true;
}

bool ByteRing::WaitForRoom(std::uint64_t head, const std::function<bool()>& gone) {
  for (;;) {
    if (gone()) return false;
    const std::uint32_t seen = c_->room.load(std::memory_order_acquire);
    c_->writer_waiting.store(1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (head - c_->tail.load(std::memory_order_acquire) != capacity_) return true;
    FutexWait(&c_->room, seen, kRoomWaitNs);
  }
}

void ByteRing::WakeWriter() {
  c_->writer_waiting.store(0, std::memory_order_relaxed);
  c_->room.fetch_add(1, std::memory_order_release);
  FutexWakeAll(&c_->room);
}

ByteRing::ReadResult ByteRing::Read(std::uint8_t* out, std::size_t size, std::size_t* read) {
  *read = 0;
  std::uint64_t tail = read_pos_;
  const std::uint64_t available = c_->head.load(std::memory_order_acquire) - tail;
  if (available == 0) return ReadResult::kNothing;
  if (available > capacity_) return ReadResult::kBroken;
  const std::size_t n = std::min<std::size_t>(size, static_cast<std::size_t>(available));
  if (n == 0) return ReadResult::kNothing;
  const std::size_t at = static_cast<std::size_t>(tail % capacity_);
  const std::size_t to_end = std::min(n, capacity_ - at);
  std::memcpy(out, data_ + at, to_end);
  std::memcpy(out + to_end, data_, n - to_end);
  tail += n;
  read_pos_ = tail;
  c_->tail.store(tail, std::memory_order_release);
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (c_->writer_waiting.load(std::memory_order_relaxed)) WakeWriter();
  *read = n;
  return ReadResult::kOk;
}

bool ByteRing::Readable() const {
  return c_->head.load(std::memory_order_acquire) != c_->tail.load(std::memory_order_relaxed);
}

int ByteRing::WriterCpu() const {
  return static_cast<int>(c_->writer_cpu.load(std::memory_order_relaxed)) - 1;
}

void ByteRing::MarkReaderAsleep(bool asleep) {
  c_->reader_asleep.store(asleep ? 1 : 0, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_seq_cst);
}

namespace {

constexpr std::size_t kControlBytes = 4096;  // both control blocks, then the data of each ring
static_assert(2 * sizeof(ByteRing::Control) <= kControlBytes);

}  // namespace

std::size_t SharedRings::FileSize() { return kControlBytes + 2 * kCapacity; }

SharedRings::SharedRings(UniqueFd fd, void* map, std::size_t size, int out_index)
    : fd_(std::move(fd)),
      map_(map),
      size_(size),
      out_(static_cast<ByteRing::Control*>(map) + out_index,
           static_cast<std::uint8_t*>(map) + kControlBytes + out_index * kCapacity, kCapacity),
      in_(static_cast<ByteRing::Control*>(map) + (1 - out_index),
          static_cast<std::uint8_t*>(map) + kControlBytes + (1 - out_index) * kCapacity, kCapacity) {}

SharedRings::~SharedRings() { ::munmap(map_, size_); }

std::unique_ptr<SharedRings> SharedRings::Create() {
  UniqueFd fd(::memfd_create("sb-com-rings", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  if (!fd) return nullptr;
  const std::size_t size = FileSize();
  void* map = MAP_FAILED;
  if (::ftruncate(fd.get(), static_cast<off_t>(size)) == 0 &&
      ::fcntl(fd.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) == 0)
    map = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0);
  if (map == MAP_FAILED) return nullptr;
  // A fresh file reads as zeros: both rings empty, nobody asleep or waiting.
  new (map) ByteRing::Control[2]{};
  return std::unique_ptr<SharedRings>(new SharedRings(std::move(fd), map, size, 0));
}

std::unique_ptr<SharedRings> SharedRings::Adopt(UniqueFd fd) {
  const std::size_t size = FileSize();
  struct stat st {};
  const int seals = ::fcntl(fd.get(), F_GET_SEALS);
  void* map = MAP_FAILED;
  if (::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) == size &&
      seals >= 0 && (seals & F_SEAL_SHRINK) != 0)
    map = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0);
  if (map == MAP_FAILED) return nullptr;
  return std::unique_ptr<SharedRings>(new SharedRings(std::move(fd), map, size, 1));
}

namespace {

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

}  // namespace

bool SpinPacer::Past(std::chrono::steady_clock::time_point deadline) {
  if (clock_skips_++ % 16 == 0) past_ = std::chrono::steady_clock::now() >= deadline;
  return past_;
}

void SpinPacer::Idle(int peer_cpu) {
  // Asked once: a process moved to fewer processors later spins a little
  // longer between yields, no more.
  static const bool alone = sb::UsableProcessors() <= 1;
  ++looks_;
  // Where we run is asked every few looks, not at each: a look is a load
  // and a pause, and a peer that moved here waits a few of them more.
  if (looks_ % 8 == 1) here_ = peer_cpu >= 0 && peer_cpu == ::sched_getcpu();
  // Without knowing where the peer runs, a yield every few microseconds;
  // with the peer elsewhere, one every thousand looks or so.
  if (alone || here_ || looks_ % (peer_cpu < 0 ? 64 : 2048) == 0) {
    ::sched_yield();
    return;
  }
  // One pause between looks: it is some tens of cycles on some processors
  // and over a hundred on others, and a reply waits for the next look.
  CpuRelax();
}

}  // namespace sb::com
