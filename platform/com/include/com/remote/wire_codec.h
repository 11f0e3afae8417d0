#pragma once
// Encoding and decoding of message bodies (the frame around them is the
// socket layer's). Decode never trusts its input: every count is checked
// against the bytes that are left before anything is allocated, unknown kinds,
// operations and variant types are refused, and nesting is bounded.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "com/remote/wire_format.h"

namespace sb::com::wire {

// Appends the body of `message` to `out`. Fails (false) only for a value the
// wire cannot carry (a variant type outside the list in wire_format.h, too deep
// a nesting) or a body over kMaxMessageBytes; `out` is then unspecified.
[[nodiscard]] bool Encode(const Message& message, std::vector<std::uint8_t>& out);

// The message in `body`, or nothing when the body is malformed; `why` (when
// given) then names the first fault found.
[[nodiscard]] std::optional<Message> Decode(std::span<const std::uint8_t> body, std::string* why = nullptr);

// Whether the wire carries values of this variant type.
bool IsWireType(std::uint16_t vt);

}  // namespace sb::com::wire
