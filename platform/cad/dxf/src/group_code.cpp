/*
 * Classifies a group code by the kind of value its tag carries, and words each kind as a phrase
 * with its article, ready to stand inside a sentence.
 */
#include "cad/dxf/group_code.h"

namespace sb::cad::dxf {

// The ranges are inclusive and do not overlap, so the order of the tests does not matter: 1070 is
// a 16-bit integer, 1071 a 32-bit one.
ValueKind KindOfCode(int code) {
  auto in = [code](int lo, int hi) { return code >= lo && code <= hi; };
  if (in(10, 59) || in(110, 149) || in(210, 239) || in(460, 469) || in(1010, 1059))
    return ValueKind::kDouble;
  if (in(60, 79) || in(170, 179) || in(270, 289) || in(370, 389) || in(400, 409) ||
      in(1060, 1070))
    return ValueKind::kInt16;
  if (in(90, 99) || in(420, 429) || in(440, 459) || code == 1071) return ValueKind::kInt32;
  if (in(160, 169)) return ValueKind::kInt64;
  if (in(290, 299)) return ValueKind::kBool;
  if (code == 105 || in(320, 369) || in(390, 399) || in(480, 481) || code == 1005)
    return ValueKind::kHandle;
  if (in(310, 319) || code == 1004) return ValueKind::kBinary;
  // Codes in no range above, negative ones too, count as text, so every code gets a kind.
  return ValueKind::kText;
}

const char* DescribeKind(ValueKind kind) {
  switch (kind) {
    case ValueKind::kText: return "a text";
    case ValueKind::kDouble: return "a floating-point number";
    case ValueKind::kInt16: return "a 16-bit integer";
    case ValueKind::kInt32: return "a 32-bit integer";
    case ValueKind::kInt64: return "a 64-bit integer";
    case ValueKind::kBool: return "a 0 or 1 flag";
    case ValueKind::kHandle: return "a hexadecimal handle";
    case ValueKind::kBinary: return "hexadecimal binary data";
  }
  return "a value";
}

}  // namespace sb::cad::dxf
