#pragma once
// Writing tags in the style of the file they go into: the same line ending
// and the same group-code padding as its first line, so a regenerated record
// reads like its neighbours. Records are rewritten tag by tag: a tag whose
// value did not change keeps its exact bytes.
#include <string>
#include <string_view>
#include <vector>

#include "cad/dxf/tag_reader.h"

namespace sb::cad::dxf {

struct TagStyle {
  bool crlf = false;
  bool padded_codes = true;  // "  0", " 10", "100": right-aligned to three columns
  bool lower_hex = false;     // handles as "1a" rather than "1A"
};

void AppendTag(std::string& out, const TagStyle& style, int code, std::string_view value);

// One record's tags, some of them with new values or inserted, written back
// with every untouched tag byte for byte.
class RecordPatch {
 public:
  RecordPatch(std::string_view text, std::vector<Tag> tags, TagStyle style)
      : text_(text), tags_(std::move(tags)), style_(style) {}

  const std::vector<Tag>& tags() const { return tags_; }
  // The tags handed back, for the next record's (their storage is reused).
  std::vector<Tag> TakeTags() && { return std::move(tags_); }
  void SetValue(int index, std::string value);
  // A new tag before the tag `before` (tags().size() appends).
  void Insert(int before, int code, std::string value);
  bool touched() const { return touched_; }

  void AppendTo(std::string& out) const;

 private:
  std::string_view text_;
  std::vector<Tag> tags_;
  TagStyle style_;
  // By tag index; made at the first change or insert, since many patches
  // change nothing and most insert nothing.
  std::vector<std::string> values_;
  std::vector<bool> changed_;
  std::vector<std::vector<std::pair<int, std::string>>> inserts_;
  bool touched_ = false;
};

}  // namespace sb::cad::dxf
