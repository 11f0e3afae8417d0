#pragma once
// The tag layer: lines of an ASCII drawing become tags, a group code line
// followed by its value line. This layer knows nothing of sections, handles
// or tables; it checks only that each pair is well formed: the code is a
// number the format assigns, and a value line follows it. Whether a value
// fits the kind of its code is not checked here: producers write names in
// pointer codes and the like, and such a value is kept as it is written. The
// stages that read a value ask (ValueFitsCode) where it matters.
//
// Every tag keeps the exact bytes it came from (its span in the text), so the
// stages above can write an untouched part of the file back byte for byte,
// whatever line endings and code padding the writing program used.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cad/dxf/error.h"
#include "cad/dxf/group_code.h"

namespace sb::cad::dxf {

// A line longer than this is not something any program writes; refusing it
// keeps memory and run time bounded on absurd input.
inline constexpr std::size_t kMaxLineLength = 1 << 20;

struct Tag {
  int code = 0;
  std::string_view value;   // the value line without its line ending, untrimmed
  std::size_t line = 0;     // 1-based line number of the group code line
  std::size_t begin = 0;    // offset of the group code line in the text
  std::size_t end = 0;      // offset just past the value line's line ending

  // Numeric views of the value: 0 for a value that is no number of the kind.
  double AsDouble() const;
  std::int64_t AsInt() const;
  std::uint64_t AsHandle() const;  // 0 for an empty handle
};

// Parses a value of the given kind: surrounding blanks are allowed around
// numbers (some programs right-align them). Nullopt when it does not fit.
std::optional<double> ParseDouble(std::string_view text);
std::optional<std::int64_t> ParseInt(std::string_view text, ValueKind kind);
std::optional<std::uint64_t> ParseHandle(std::string_view text);
// The value is one the reader takes for that group code (one line that fits
// the code's kind).
bool ValueFitsCode(int code, std::string_view value);
// "expected a floating-point number for group code 10 of INSERT, found
// "1,5"": why a value that does not fit its code cannot be read as one.
std::string MisfitMessage(int code, std::string_view value, std::string_view of = {});

class TagReader {
 public:
  // Reads `text` from byte `start` on (past a byte-order mark, or a record
  // read again), whose line is `first_line`.
  explicit TagReader(std::string_view text, std::size_t start = 0, std::size_t first_line = 1)
      : text_(text), pos_(start), line_(first_line - 1) {}

  enum class Status { kTag, kEnd, kError };

  // Reads the next tag into `tag`. kEnd once the text is used up (the end may
  // fall only between tags); kError with error() describing the line and what
  // was expected. After kError or kEnd every further call repeats the result.
  [[nodiscard]] Status Next(Tag& tag);

  const DxfError& error() const { return error_; }
  // Offset of the first byte not yet read.
  std::size_t offset() const { return pos_; }
  std::size_t line() const { return line_; }

 private:
  // One line without its ending; false at the end of the text.
  bool ReadLine(std::string_view& out);
  Status Fail(std::size_t line, std::string message);

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t line_ = 0;  // lines consumed so far
  bool failed_ = false;
  DxfError error_;
};

}  // namespace sb::cad::dxf
