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
// part only while n is below the number of records, and then every record
// whose tag equals its tag ignoring case takes its text. So two definitions
// of one tag both take it, a later attribute of a tag overrides an earlier
// one, and attributes beyond the count of definitions change nothing.
// False when the block definition or an iterator cannot be had.
[[nodiscard]] bool CollectAttInfo(const AcDbBlockReference* reference, AttInfoArray& attributes);
