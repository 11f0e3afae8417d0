/*
 * Works out a comment's new text from the old one: without a text it stays, without a start it is
 * replaced whole, otherwise the text goes in at that position.
 */
#include "sheet/model/comment.h"

namespace sb::sheet {

Result<std::wstring> ApplyCommentText(const std::wstring& existing, const std::optional<std::wstring>& text,
                                      std::optional<long> start, std::optional<bool> overwrite) {
  if (!text) return existing;
  if (!start) return *text;
  if (*start < 1) return Result<std::wstring>::Error(L"the start position of a comment text counts from 1");
  std::size_t at = std::min<std::size_t>(static_cast<std::size_t>(*start - 1), existing.size());
  // With "abcd", the text "X" and start 2, overwriting gives "aX", as the whole old tail goes;
  // inserting gives "aXbcd".
  if (overwrite.value_or(false)) return existing.substr(0, at) + *text;
  return existing.substr(0, at) + *text + existing.substr(at);
}

}  // namespace sb::sheet
