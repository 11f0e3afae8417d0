#pragma once
// A module's resource table, parsed and checked once, looked up by type, name
// and language.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "win/resource_format.h"
#include "win/resources.h"

namespace sb::win {

// A resource type or name as the functions take it: an integer id, or a name
// (upper-cased UTF-8, as stored).
struct ResourceId {
  bool is_int = true;
  WORD id = 0;
  std::string name;
  static ResourceId From(LPCWSTR value);
};

class ResourceTable {
 public:
  // Null when the bytes are not a well-formed table.
  static std::shared_ptr<const ResourceTable> Parse(std::vector<unsigned char> bytes);

  enum class Miss { kNone, kType, kName, kLanguage };
  // language: exactly that one, or nullopt for the usual choice (neutral,
  // then US English, then the first).
  const resfmt::Entry* Find(const ResourceId& type, const ResourceId& name, std::optional<WORD> language,
                            Miss* miss) const;
  bool Owns(const void* entry) const;
  const unsigned char* Data(const resfmt::Entry& e) const { return bytes_.data() + e.offset; }

 private:
  bool Matches(std::uint32_t stored, const ResourceId& id) const;
  std::vector<unsigned char> bytes_;
  std::vector<resfmt::Entry> entries_;
};

}  // namespace sb::win
