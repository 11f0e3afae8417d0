#pragma once
// What kind of value each DXF group code carries. The ranges are the format's
// own; a code the format does not assign is read as text, so drawings from
// programs that use private codes still load and round-trip.
#include <cstdint>

namespace sb::cad::dxf {

enum class ValueKind : std::uint8_t {
  kText,     // any line of text (names, strings, comments, markers)
  kDouble,   // a floating-point number
  kInt16,    // a 16-bit integer (flags, colours); values up to 65535 accepted
  kInt32,    // a 32-bit integer
  kInt64,    // a 64-bit integer
  kBool,     // 0 or 1 written as an integer (codes 290-299)
  kHandle,   // hexadecimal handle text
  kBinary,   // hexadecimal binary chunk
};

// Highest group code the format defines (extended data long integers).
inline constexpr int kMaxGroupCode = 1071;

ValueKind KindOfCode(int code);

// Name of the kind in messages: "a floating-point number", "a 16-bit integer".
const char* DescribeKind(ValueKind kind);

}  // namespace sb::cad::dxf
