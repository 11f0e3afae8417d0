/*
 * Turns a block of resource bytes into a checked, read-only table and looks entries up in it.
 * Parse checks the bounds of each offset, size and name once, which lets Find, Matches and Data
 * index the bytes without checking again. ResourceId::From brings a caller's type or name into the
 * stored form, so that matching is a plain comparison. The entries Find returns live inside the
 * table, so their addresses hold only while the table does, and Owns recognises them by that
 * address.
 */
#include "resource_table.h"

#include <cstring>

#include "base/text.h"

namespace sb::win {
namespace {

// Changes ASCII letters only; bytes of multi-byte UTF-8 characters pass through untouched.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

}  // namespace

ResourceId ResourceId::From(LPCWSTR value) {
  ResourceId id;
  if (IS_INTRESOURCE(value)) {
    id.id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(value));
    return id;
  }
  std::wstring_view text(value);
  // "#16" names the same resource as the integer 16; "#" alone or "#1a" stays a name.
  if (text.size() > 1 && text[0] == L'#') {
    unsigned long number = 0;
    bool digits = true;
    for (wchar_t c : text.substr(1)) {
      // Stops adding digits once the number has passed 0xFFFF, so a long digit string cannot
      // overflow it.
      if (c < L'0' || c > L'9' || number > 0xFFFF) digits = false;
      else number = number * 10 + static_cast<unsigned long>(c - L'0');
    }
    if (digits && number <= 0xFFFF) {
      id.id = static_cast<WORD>(number);
      return id;
    }
  }
  id.is_int = false;
  id.name = Upper(ToUtf8(text));
  return id;
}

std::shared_ptr<const ResourceTable> ResourceTable::Parse(std::vector<unsigned char> bytes) {
  using namespace resfmt;
  if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), kMagic, 4) != 0) return nullptr;
  std::uint32_t version, total, count;
  std::memcpy(&version, bytes.data() + 4, 4);
  std::memcpy(&total, bytes.data() + 8, 4);
  std::memcpy(&count, bytes.data() + 12, 4);
  // Dividing the room after the header avoids the overflow that count * kEntrySize could have;
  // total is compared with kHeaderSize first so the subtraction cannot wrap.
  if (version != kVersion || total < kHeaderSize || total > bytes.size() || count > (total - kHeaderSize) / kEntrySize)
    return nullptr;
  bytes.resize(total);
  auto table = std::make_shared<ResourceTable>();
  table->entries_.resize(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    Entry e;
    std::memcpy(&e, bytes.data() + kHeaderSize + i * kEntrySize, kEntrySize);
    // Written as a subtraction because offset + size could wrap around in 32 bits.
    if (e.offset > total || e.size > total - e.offset) return nullptr;
    for (std::uint32_t ref : {e.type, e.name}) {
      // Below kNameBase the value is an integer id; from there on it is an offset to a name, whose
      // terminating zero must lie inside the table because Matches reads it as a C string.
      if (ref < kNameBase) continue;
      std::uint32_t at = ref - kNameBase;
      if (at >= total || !std::memchr(bytes.data() + at, 0, total - at)) return nullptr;
    }
    table->entries_[i] = e;
  }
  table->bytes_ = std::move(bytes);
  return table;
}

bool ResourceTable::Matches(std::uint32_t stored, const ResourceId& id) const {
  if (stored < resfmt::kNameBase) return id.is_int && stored == id.id;
  if (id.is_int) return false;
  return id.name == reinterpret_cast<const char*>(bytes_.data() + (stored - resfmt::kNameBase));
}

const resfmt::Entry* ResourceTable::Find(const ResourceId& type, const ResourceId& name,
                                         std::optional<WORD> language, Miss* miss) const {
  const resfmt::Entry* neutral = nullptr;
  const resfmt::Entry* us_english = nullptr;
  const resfmt::Entry* first = nullptr;
  bool type_seen = false;
  bool name_seen = false;
  for (const auto& e : entries_) {
    if (!Matches(e.type, type)) continue;
    type_seen = true;
    if (!Matches(e.name, name)) continue;
    name_seen = true;
    if (language) {
      if (e.language == *language) return &e;
      continue;
    }
    if (e.language == MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL) && !neutral) neutral = &e;
    if (e.language == MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US) && !us_english) us_english = &e;
    if (!first) first = &e;
  }
  const resfmt::Entry* found = neutral ? neutral : us_english ? us_english : first;
  // With a language given, the three candidates stay null, so a matching type and name without
  // that language ends here as kLanguage.
  if (!found && miss) *miss = !type_seen ? Miss::kType : !name_seen ? Miss::kName : Miss::kLanguage;
  return found;
}

bool ResourceTable::Owns(const void* entry) const {
  auto* p = static_cast<const resfmt::Entry*>(entry);
  return !entries_.empty() && p >= entries_.data() && p < entries_.data() + entries_.size();
}

}  // namespace sb::win
