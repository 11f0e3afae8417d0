#pragma once
// Records looked up by a name as the file writes it, once each: a drawing
// names the same few layers, styles and blocks hundreds of thousands of
// times, and decoding and folding each name again would cost more than all
// the rest of its record.
#include <string>
#include <string_view>
#include <unordered_map>

#include "cad/objectid.h"

namespace sb::cad::dxf {

struct RawNameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};
using RawNameCache = std::unordered_map<std::string, AcDbObjectId, RawNameHash, std::equal_to<>>;

}  // namespace sb::cad::dxf
