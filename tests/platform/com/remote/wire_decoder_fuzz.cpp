// libFuzzer target: the wire decoder must refuse or accept any body without
// reading out of bounds or allocating what the body cannot hold, and what it
// accepts must encode, and that encoding must decode and encode to itself
// (bytes, not values: a NaN is never equal to itself).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "com/remote/wire_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto message = sb::com::wire::Decode({data, size});
  if (!message) return 0;
  std::vector<std::uint8_t> again;
  if (!sb::com::wire::Encode(*message, again)) std::abort();
  auto twice = sb::com::wire::Decode(again);
  std::vector<std::uint8_t> thrice;
  if (!twice || !sb::com::wire::Encode(*twice, thrice) || thrice != again) std::abort();
  return 0;
}
