#pragma once
// The variant types the wire carries and how each is laid out. Shared by the
// encoder and the decoder so that the two cannot disagree.
#include <cstdint>

namespace sb::com::wire::detail {

enum : std::uint16_t {
  kEmpty = 0, kNull = 1, kI2 = 2, kI4 = 3, kR4 = 4, kR8 = 5, kCy = 6, kDate = 7,
  kBstr = 8, kDispatch = 9, kError = 10, kBool = 11, kUnknown = 13,
  kI1 = 16, kUi1 = 17, kUi2 = 18, kUi4 = 19, kI8 = 20, kUi8 = 21, kInt = 22, kUint = 23,
  kVariant = 12, kArray = 0x2000,
};

enum class Layout { kNone, kInt8, kInt16, kInt32, kInt64, kFloat32, kFloat64, kText, kObject, kArray, kBad };

inline Layout LayoutOf(std::uint16_t vt) {
  switch (vt) {
    case kEmpty: case kNull: return Layout::kNone;
    case kI1: case kUi1: return Layout::kInt8;
    case kI2: case kUi2: case kBool: return Layout::kInt16;
    case kI4: case kUi4: case kInt: case kUint: case kError: return Layout::kInt32;
    case kI8: case kUi8: case kCy: return Layout::kInt64;
    case kR4: return Layout::kFloat32;
    case kR8: case kDate: return Layout::kFloat64;
    case kBstr: return Layout::kText;
    case kDispatch: case kUnknown: return Layout::kObject;
    case kArray | kVariant: return Layout::kArray;
    default: return Layout::kBad;
  }
}

inline bool IsSigned(std::uint16_t vt) {
  return vt == kI1 || vt == kI2 || vt == kBool || vt == kI4 || vt == kInt || vt == kError || vt == kI8 || vt == kCy;
}

enum class Kind : std::uint8_t { kRequest = 1, kReply = 2, kRelease = 3 };

}  // namespace sb::com::wire::detail
