// The byte rings that carry messages between processes, on memory of this
// process: bytes come out as they went in, across the ring's end and in
// pieces longer than the ring; the doorbell rings only for a sleeping
// reader; positions the peer broke are refused; a writer waiting for room
// gives up once the connection is gone.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "shared_rings.h"

namespace {

using sb::com::ByteRing;

struct Ring {
  static constexpr std::size_t kCapacity = 64;
  ByteRing::Control control{};
  std::uint8_t data[kCapacity] = {};
  ByteRing writer{&control, data, kCapacity};
  ByteRing reader{&control, data, kCapacity};
};

std::vector<std::uint8_t> Pattern(std::size_t size, unsigned seed) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 31 + seed) % 251);
  return bytes;
}

TEST(SharedRings, BytesComeOutInOrderAcrossTheEndAndInPiecesLongerThanTheRing) {
  Ring ring;
  const std::vector<std::uint8_t> head = Pattern(23, 1), tail = Pattern(20000, 2);
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; i < 5; ++i)
      EXPECT_TRUE(ring.writer.Write(head, tail, [] { return true; }, [] { return false; }));
    done = true;
  });
  std::vector<std::uint8_t> got;
  std::uint8_t chunk[17];
  // Until the writer is done and nothing is left.
  for (;;) {
    const bool finished = done.load();
    std::size_t n = 0;
    const ByteRing::ReadResult result = ring.reader.Read(chunk, sizeof chunk, &n);
    ASSERT_NE(result, ByteRing::ReadResult::kBroken);
    got.insert(got.end(), chunk, chunk + n);
    if (result == ByteRing::ReadResult::kNothing) {
      if (finished) break;
      std::this_thread::yield();
    }
  }
  writer.join();
  std::vector<std::uint8_t> want;
  for (int i = 0; i < 5; ++i) {
    want.insert(want.end(), head.begin(), head.end());
    want.insert(want.end(), tail.begin(), tail.end());
  }
  EXPECT_TRUE(got == want);
}

TEST(SharedRings, TheDoorbellRingsOnlyForASleepingReader) {
  Ring ring;
  int rung = 0;
  auto bell = [&] { return ++rung, true; };
  auto never = [] { return false; };
  const std::vector<std::uint8_t> bytes = Pattern(8, 3);
  ASSERT_TRUE(ring.writer.Write(bytes, {}, bell, never));
  EXPECT_EQ(rung, 0) << "a reader that is awake looks by itself";
  EXPECT_TRUE(ring.reader.Readable());
  ring.reader.MarkReaderAsleep(true);
  ASSERT_TRUE(ring.writer.Write(bytes, {}, bell, never));
  EXPECT_EQ(rung, 1);
  EXPECT_FALSE(ring.writer.Write(bytes, {}, [] { return false; }, never)) << "a doorbell that finds the peer gone";
}

TEST(SharedRings, PositionsThePeerBrokeAreRefused) {
  Ring ring;
  ring.control.head.store(Ring::kCapacity + 1);  // more waiting than the ring holds
  std::uint8_t out[8];
  std::size_t n = 0;
  EXPECT_EQ(ring.reader.Read(out, sizeof out, &n), ByteRing::ReadResult::kBroken);
  EXPECT_EQ(n, 0u);

  // A read count that leaves more unread than the ring holds, or that went
  // back: the writer looks at the count when the room it last saw runs
  // out, and refuses it then.
  for (std::uint64_t scribbled : {~std::uint64_t{0} - Ring::kCapacity, std::uint64_t{1} << 40}) {
    Ring other;
    other.control.tail.store(scribbled);
    ASSERT_TRUE(other.writer.Write(Pattern(Ring::kCapacity - 2, 4), {}, [] { return true; }, [] { return false; }));
    EXPECT_FALSE(other.writer.Write(Pattern(4, 4), {}, [] { return true; }, [] { return false; }));
  }
  Ring back;
  ASSERT_TRUE(back.writer.Write(Pattern(Ring::kCapacity, 4), {}, [] { return true; }, [] { return false; }));
  std::vector<std::uint8_t> drained(16);
  ASSERT_EQ(back.reader.Read(drained.data(), drained.size(), &n), ByteRing::ReadResult::kOk);
  ASSERT_TRUE(back.writer.Write(Pattern(8, 4), {}, [] { return true; }, [] { return false; }));
  back.control.tail.store(4);  // less than was already read
  EXPECT_FALSE(back.writer.Write(Pattern(16, 4), {}, [] { return true; }, [] { return false; }));
}

TEST(SharedRings, AWriterWaitingForRoomGivesUpOnceTheConnectionIsGone) {
  Ring ring;
  std::atomic<bool> gone{false};
  bool written = true;
  std::thread writer([&] {
    written = ring.writer.Write(Pattern(Ring::kCapacity * 2, 5), {}, [] { return true; }, [&] { return gone.load(); });
  });
  while (ring.control.writer_waiting.load() == 0) std::this_thread::yield();
  gone = true;
  writer.join();
  EXPECT_FALSE(written);
  EXPECT_EQ(ring.control.head.load(), Ring::kCapacity) << "what fitted was written, no more";
}

}  // namespace
