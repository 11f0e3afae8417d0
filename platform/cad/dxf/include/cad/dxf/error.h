#pragma once
// Why a drawing could not be read or written. A reading error names the line
// of the file (1-based), or the byte of a binary file, and what was expected
// there; a writing error names the file and the system's reason. Errors are values: every call that can fail
// returns one to be examined.
#include <cstddef>
#include <string>

#include "base/status.h"

namespace sb::cad::dxf {

struct DxfError {
  std::size_t line = 0;  // 1-based line of the input; 0 when no line applies
  std::string message;   // what was expected, or the system's reason
  std::size_t offset = 0;  // the byte of a binary input, where line is 0

  // "line 12: expected ...", "byte 480: expected ..." or the bare message
  // when neither applies.
  std::string Describe() const {
    if (line) return "line " + std::to_string(line) + ": " + message;
    if (offset) return "byte " + std::to_string(offset) + ": " + message;
    return message;
  }
};

// Success, or why not, with the line.
using DxfStatus = sb::Result<void, DxfError>;

}  // namespace sb::cad::dxf
