/*
 * Turns numbers into text without regard to the locale.
 */
#include "cad/dxf/number_format.h"

#include <charconv>
#include <cmath>

namespace sb::cad::dxf {

std::string FormatDouble(double value) {
  if (value == 0) value = 0;  // no "-0.0" in a drawing
  char buf[64];
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, value);
  std::string out(buf, p);
  // The shortest form that reads back as the same value may look like an integer: 5 gives "5" and
  // becomes "5.0", while "1e+20" stays as it is.
  if (out.find_first_of(".eE") == std::string::npos) out += ".0";
  return out;
}

std::string FormatInt(std::int64_t value) { return std::to_string(value); }

std::string FormatHandle(std::uint64_t handle) {
  char buf[32];
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, handle, 16);
  std::string out(buf, p);
  for (char& c : out)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

}  // namespace sb::cad::dxf
