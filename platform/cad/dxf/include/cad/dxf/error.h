#pragma once
// Why a drawing could not be read or written. A reading error names the line
// of the file (1-based) and what was expected there; a writing error names the
// file and the system's reason. Errors are values: every call that can fail
// returns one to be examined.
#include <cstddef>
#include <string>

namespace cad::dxf {

struct DxfError {
  std::size_t line = 0;  // 1-based line of the input; 0 when no line applies
  std::string message;   // what was expected, or the system's reason

  // "line 12: expected ..." or the bare message when no line applies.
  std::string Describe() const {
    return line ? "line " + std::to_string(line) + ": " + message : message;
  }
};

}  // namespace cad::dxf
