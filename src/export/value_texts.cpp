#include "export/value_texts.h"

#include "app/host/host_api.h"

namespace {

constexpr int kUnitsBufferLength = 512;

}  // namespace

// (The buffers are not cleared first: the host writes the text with its
// terminator, and clearing 2 KB seven times a reference showed in profiles.)
std::wstring DistanceText(double value) {
  ACHAR buffer[kUnitsBufferLength];
  if (acdbRToS(value, -1, -1, buffer) != RTNORM) return std::wstring();
  return buffer;
}

std::wstring AngleText(double radians) {
  ACHAR buffer[kUnitsBufferLength];
  if (acdbAngToS(radians, -1, -1, buffer) != RTNORM) return std::wstring();
  return buffer;
}

std::wstring CoordinateText(double value, bool jtsk) { return DistanceText(jtsk && value < 0 ? -value : value); }
