#pragma once
// The attribute catalogue of one block reference: every attribute
// definition of its block, paired with the text this reference shows.
#include <string>
#include <vector>

class AcDbBlockReference;

struct AttInfo {
  std::wstring Tag;
  std::wstring Prompt;
  std::wstring Value;  // the reference's text; the definition's own when the reference has none
  bool IsConstant = false;

  bool operator==(const AttInfo&) const = default;
};

using AttInfoArray = std::vector<AttInfo>;

// Appends one record per attribute definition of the reference's block, in
// the block's order, then lets the reference's attributes fill in their
// texts: the attribute numbered n (counting those that open, from 0) takes
// part only while n is below the number of records appended, and then gives
// its text to the first appended record of its tag (ignoring case) that no
// earlier attribute took. So a block whose definitions repeat a tag shows
// each of its attributes of that tag in a record of its own, in order; an
// attribute of a tag whose records are all taken, and attributes beyond the
// count of definitions, change nothing.
// False when the block definition or an iterator cannot be had.
[[nodiscard]] bool CollectAttInfo(const AcDbBlockReference* reference, AttInfoArray& attributes);
