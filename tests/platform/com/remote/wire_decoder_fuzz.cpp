// libFuzzer target: the wire decoder must refuse or accept any body without
// reading out of bounds or allocating what the body cannot hold, and what it
// accepts must encode, and that encoding must decode and encode to itself
// (bytes, not values: a NaN is never equal to itself). Decoding over the
// last input, as a connection does, must give what a fresh decode gives.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "com/remote/wire_codec.h"

namespace {

sb::com::wire::Message InboxMessage(const sb::com::wire::Inbox& inbox) {
  using Kind = sb::com::wire::Inbox::Kind;
  if (inbox.kind == Kind::kRequest) return inbox.request;
  if (inbox.kind == Kind::kReply) return inbox.reply;
  return inbox.release;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static sb::com::wire::Inbox inbox;
  const bool in_place = sb::com::wire::Decode({data, size}, inbox).ok();
  auto message = sb::com::wire::Decode({data, size});
  if (in_place != message.ok()) std::abort();
  if (!message) return 0;
  std::vector<std::uint8_t> again;
  if (!sb::com::wire::Encode(*message, again)) std::abort();
  std::vector<std::uint8_t> kept;
  if (!sb::com::wire::Encode(InboxMessage(inbox), kept) || kept != again) std::abort();
  auto twice = sb::com::wire::Decode(again);
  std::vector<std::uint8_t> thrice;
  if (!twice || !sb::com::wire::Encode(*twice, thrice) || thrice != again) std::abort();
  return 0;
}
