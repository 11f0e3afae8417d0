#pragma once
// The block catalogue: every block definition of the working drawing a
// person can meaningfully export, with whether it carries attribute
// definitions.
#include <string>
#include <string_view>
#include <unordered_map>

// Block name exactly as the block table stores it -> has attribute
// definitions. Iteration order is the hash map's own.
using BlockCatalogue = std::unordered_map<std::wstring, bool>;

// Fills the caller's empty catalogue from the working database's block
// table, in table order: anonymous blocks, model space and every
// paper-space layout block (names starting "*MODEL_SPACE" or
// "*PAPER_SPACE", ignoring case) are left out; external references and
// blocks without attribute definitions stay in. Records that cannot be
// opened or named are passed over. When nothing qualifies, an error box
// (strings 5 and 11 of the resource module) tells the person so, and the
// result is still true. False only when the block table or its iterator
// cannot be had (no message).
[[nodiscard]] bool BuildBlockCatalogue(BlockCatalogue& catalogue);

// True when some name of the catalogue equals `name` ignoring case under
// the locale's collation.
[[nodiscard]] bool ContainsBlockName(const BlockCatalogue& catalogue, std::wstring_view name);
