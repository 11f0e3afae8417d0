#pragma once
// A cell comment: its text and, optionally, its author.
#include <optional>
#include <string>

#include "sheet/model/status.h"

namespace sb::sheet {

struct Comment {
  std::wstring text;
  std::wstring author;  // may be empty
  friend bool operator==(const Comment&, const Comment&) = default;
};

// Comment.Text(Text, Start, Overwrite) on an existing text; gives the new text.
//   - Text left out: nothing changes (the call only reads).
//   - Start left out: the whole text is replaced by Text.
//   - Start given (1-based character position; beyond the end means the end):
//       Overwrite left out or false: Text is inserted before that position;
//       Overwrite true: the text from that position on is replaced by Text.
//   - A Start below 1 is refused.
Result<std::wstring> ApplyCommentText(const std::wstring& existing, const std::optional<std::wstring>& text,
                                      std::optional<long> start, std::optional<bool> overwrite);

}  // namespace sb::sheet
