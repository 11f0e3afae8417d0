#pragma once
// Encoding and decoding of message bodies (the frame around them is the
// socket layer's). Decode never trusts its input: every count is checked
// against the bytes that are left before anything is allocated, unknown kinds,
// operations and variant types are refused, and nesting is bounded.
#include <cstdint>
#include <span>
#include <vector>

#include "base/status.h"
#include "com/remote/wire_format.h"

namespace sb::com::wire {

// Appends the body of `message` to `out`. Fails (false) only for a value the
// wire cannot carry (a variant type outside the list in wire_format.h, too deep
// a nesting) or a body over kMaxMessageBytes; `out` is then unspecified.
[[nodiscard]] bool Encode(const Message& message, std::vector<std::uint8_t>& out);
// The same for a message not held in a Message (no copy of it is made).
[[nodiscard]] bool Encode(const Request& message, std::vector<std::uint8_t>& out);
[[nodiscard]] bool Encode(const Reply& message, std::vector<std::uint8_t>& out);
[[nodiscard]] bool Encode(const Release& message, std::vector<std::uint8_t>& out);

// The message in `body`, or the first fault found in it.
[[nodiscard]] Result<Message> Decode(std::span<const std::uint8_t> body);

// One message of each kind, and which of them the last decoded body held.
// A connection decodes every message it reads into the same inbox: the
// texts, arrays and argument lists keep their room from one message to the
// next, so a run of calls decodes without allocating. What is decoded
// equals what a fresh decode makes.
struct Inbox {
  enum class Kind { kRequest, kReply, kRelease };
  Kind kind = Kind::kRequest;
  Request request;
  Reply reply;
  Release release;
};

// Decodes `body` into the message of its kind in `into`; on a refusal (the
// first fault found) that message is unspecified.
[[nodiscard]] Status Decode(std::span<const std::uint8_t> body, Inbox& into);

// Whether the wire carries values of this variant type.
bool IsWireType(std::uint16_t vt);

}  // namespace sb::com::wire
