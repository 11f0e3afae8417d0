// The floor under a call between processes: one message of a call's size
// over the shared rings and one back, both sides spinning, with nothing of
// the connection around it (no encoding, no table, no apartment). Run it
// beside com_bench to see how far a call is from its transport.
//
//   ring_bench [round trips] [bytes]      (default 20000 round trips of 96 bytes)
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "shared_rings.h"

namespace {

using Clock = std::chrono::steady_clock;
using sb::com::ByteRing;

const std::function<bool()> kNoDoorbell = [] { return true; };
const std::function<bool()> kNeverGone = [] { return false; };

// Spins until `size` bytes came; false when the ring broke.
bool ReadWhole(ByteRing& ring, std::uint8_t* out, std::size_t size) {
  std::size_t have = 0;
  while (have < size) {
    std::size_t got = 0;
    switch (ring.Read(out + have, size - have, &got)) {
      case ByteRing::ReadResult::kOk: have += got; break;
      case ByteRing::ReadResult::kNothing: break;
      case ByteRing::ReadResult::kBroken: return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int trips = argc > 1 ? std::atoi(argv[1]) : 20000;
  const std::size_t bytes = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 96;
  if (trips <= 0 || bytes == 0 || bytes > (1 << 16)) {
    std::fprintf(stderr, "usage: ring_bench [round trips] [bytes up to 65536]\n");
    return 2;
  }
  auto rings = sb::com::SharedRings::Create();
  if (!rings) {
    std::fprintf(stderr, "no shared memory to be had\n");
    return 1;
  }
  const int warm = trips / 10 + 10;
  std::vector<std::uint8_t> message(bytes, 0x5a), back(bytes);
  const pid_t child = ::fork();
  if (child == 0) {
    auto peer = sb::com::SharedRings::Adopt(sb::UniqueFd(::dup(rings->fd())));
    if (!peer) _exit(1);
    for (int i = 0; i < warm + trips; ++i) {
      if (!ReadWhole(peer->in(), back.data(), bytes)) _exit(1);
      if (!peer->out().Write(back, {}, kNoDoorbell, kNeverGone)) _exit(1);
    }
    _exit(0);
  }
  std::vector<double> us;
  us.reserve(trips);
  bool ok = true;
  for (int i = 0; ok && i < warm + trips; ++i) {
    const auto start = Clock::now();
    ok = rings->out().Write(message, {}, kNoDoorbell, kNeverGone) && ReadWhole(rings->in(), back.data(), bytes);
    const auto end = Clock::now();
    if (i >= warm) us.push_back(std::chrono::duration<double, std::micro>(end - start).count());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!ok || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "the rings broke\n");
    return 1;
  }
  std::sort(us.begin(), us.end());
  double total = 0;
  for (double u : us) total += u;
  std::printf("ring round trip (%zu bytes each way)  mean %8.2f us   median %8.2f us   p99 %8.2f us\n", bytes,
              total / us.size(), us[us.size() / 2], us[std::min(us.size() - 1, us.size() * 99 / 100)]);
  return 0;
}
