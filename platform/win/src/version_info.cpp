// GetFileVersionInfoW and VerQueryValueW over the VS_VERSIONINFO tree.
#include <algorithm>
#include <cstring>
#include <string>

#include "base/text.h"
#include "module_internal.h"
#include "win/version.h"

using namespace sb::win;

namespace {

// One node of the tree: WORD length, WORD value length, WORD type, WORD pad,
// key, value, children (see win/resource_format.h).
struct Node {
  // The pointers lead into the block being read, so a Node is usable only as long as that block;
  // only the key is copied.
  const unsigned char* start;
  WORD length;
  WORD value_length;
  WORD type;
  std::wstring key;
  const unsigned char* value;
  const unsigned char* children;
};

// Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8.
constexpr size_t Align4(size_t n) { return (n + 3) & ~size_t(3); }

// Reads the node at `at` and fails unless its header, key and value fit before limit. On success
// value and children lie within the node's own length. Fields are copied out with memcpy, so the
// block needs no particular alignment.
bool ReadNode(const unsigned char* at, const unsigned char* limit, Node* node) {
  if (limit - at < 8) return false;
  WORD header[4];
  std::memcpy(header, at, sizeof header);
  node->start = at;
  node->length = header[0];
  node->value_length = header[1];
  node->type = header[2];
  // The minimum of 8 also guarantees that a walk over siblings moves forward.
  if (node->length < 8 || node->length > limit - at) return false;
  const unsigned char* end = at + node->length;
  const unsigned char* p = at + 8;
  node->key.clear();
  for (;;) {
    if (end - p < static_cast<ptrdiff_t>(sizeof(WCHAR))) return false;
    WCHAR c;
    std::memcpy(&c, p, sizeof c);
    p += sizeof(WCHAR);
    if (c == 0) break;
    node->key.push_back(c);
  }
  // Padding is measured from the start of the node, not from the memory address.
  p = at + Align4(static_cast<size_t>(p - at));
  // For type 1, text, the stored length counts characters; for other types it counts bytes.
  const size_t value_bytes = node->type == 1 ? node->value_length * sizeof(WCHAR) : node->value_length;
  if (p > end || value_bytes > static_cast<size_t>(end - p)) return false;
  node->value = p;
  node->children = at + Align4(static_cast<size_t>(p - at) + value_bytes);
  // The last value may lack its padding, which would put the rounded position beyond the node;
  // such a node simply has no children.
  if (node->children > end) node->children = end;
  return true;
}

// The entry points into the returned table, so the caller must hold on to the table while using
// it.
std::shared_ptr<const ResourceTable> VersionTable(LPCWSTR file_name, const void* caller, const resfmt::Entry** entry) {
  if (!file_name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto file = ResolveModuleFile(file_name, caller);
  if (!file) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  DWORD error = 0;
  auto table = ReadResourceFile(*file, &error);
  if (!table) {
    // A file with no resources at all gives the same error as one that has resources but no
    // version block.
    SetLastError(error == ERROR_RESOURCE_DATA_NOT_FOUND ? ERROR_RESOURCE_TYPE_NOT_FOUND : error);
    return nullptr;
  }
  *entry = table->Find(ResourceId::From(RT_VERSION), ResourceId::From(MAKEINTRESOURCEW(VS_VERSION_INFO)),
                       std::nullopt, nullptr);
  if (!*entry) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
  }
  return table;
}

}  // namespace

DWORD GetFileVersionInfoSizeW(LPCWSTR file_name, LPDWORD handle) {
  if (handle) *handle = 0;
  const resfmt::Entry* entry = nullptr;
  // Taken here and not inside VersionTable, where the return address would be in this file instead
  // of in the calling code.
  auto table = VersionTable(file_name, __builtin_return_address(0), &entry);
  return table ? entry->size : 0;
}

BOOL GetFileVersionInfoW(LPCWSTR file_name, DWORD, DWORD size, LPVOID data) {
  if (!data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const resfmt::Entry* entry = nullptr;
  auto table = VersionTable(file_name, __builtin_return_address(0), &entry);
  if (!table) return FALSE;
  // A buffer that is too small gets the beginning of the block, and the call still succeeds.
  const DWORD copied = std::min<DWORD>(size, entry->size);
  std::memcpy(data, table->Data(*entry), copied);
  // VerQueryValueW trusts the root's length: it must never reach beyond the
  // copy, whether the caller's buffer was short or the file lies about it.
  if (copied >= 2) {
    WORD root;
    std::memcpy(&root, data, 2);
    if (root > copied) {
      // With a 100-byte buffer and a root length of 600, the copy's root length becomes 100. The
      // cap keeps the number within a WORD.
      root = static_cast<WORD>(std::min<DWORD>(copied, 0xFFFF));
      std::memcpy(data, &root, 2);
    }
  }
  return TRUE;
}

// Walks down one path component at a time, comparing keys without case; an empty path or "\"
// selects the root. The result points into the caller's block, so it must not outlive it.
BOOL VerQueryValueW(LPCVOID block, LPCWSTR sub_block, LPVOID* buffer, UINT* length) {
  if (!block || !sub_block || !buffer || !length) return FALSE;
  const auto* base = static_cast<const unsigned char*>(block);
  WORD root_length;
  std::memcpy(&root_length, base, 2);
  Node node;
  if (!ReadNode(base, base + root_length, &node)) return FALSE;
  std::wstring_view path(sub_block);
  while (!path.empty()) {
    while (!path.empty() && path.front() == L'\\') path.remove_prefix(1);
    if (path.empty()) break;
    const size_t slash = path.find(L'\\');
    const std::wstring_view key = path.substr(0, slash);
    path = slash == std::wstring_view::npos ? std::wstring_view() : path.substr(slash);
    const unsigned char* end = node.start + node.length;
    const unsigned char* child = node.children;
    bool found = false;
    Node next;
    // Children are bounded by their parent's end, and a malformed one ends the search, since its
    // length cannot be used to reach the next.
    while (child < end && ReadNode(child, end, &next)) {
      if (sb::EqualsNoCase(next.key, key)) {
        found = true;
        break;
      }
      child += Align4(next.length);
    }
    if (!found) return FALSE;
    node = next;
  }
  // A node without a value counts as not found, even if it has children. The length handed out is
  // the stored one: characters for text, bytes otherwise.
  if (node.value_length == 0) return FALSE;
  *buffer = const_cast<unsigned char*>(node.value);
  *length = node.value_length;
  return TRUE;
}
