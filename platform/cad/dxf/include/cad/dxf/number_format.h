#pragma once
// Numbers the writer puts into a drawing: the shortest text that reads back
// as exactly the same double, always with a decimal point ("1.0", "2.5",
// "0.0", "1e-05" stays as is), as the host's own files show them. Any reader
// that parses decimal text correctly gets the exact value back.
#include <cstdint>
#include <string>

namespace sb::cad::dxf {

std::string FormatDouble(double value);
std::string FormatInt(std::int64_t value);
// Upper-case hexadecimal without leading zeros, as handles are written.
std::string FormatHandle(std::uint64_t handle);

}  // namespace sb::cad::dxf
