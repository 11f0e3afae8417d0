// FindResourceW and friends, LoadStringW.
#include <cstring>

#include "module_internal.h"

using namespace sb::win;

namespace {

// The handle is the address of an entry in the module's table, not a copy. EntryOf later accepts
// it only if ModuleResources returns a table that holds that address.
HRSRC Find(HMODULE module, LPCWSTR type, LPCWSTR name, std::optional<WORD> language) {
  if (!type || !name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  DWORD error = 0;
  auto table = ModuleResources(module, &error);
  if (!table) {
    SetLastError(error);
    return nullptr;
  }
  ResourceTable::Miss miss = ResourceTable::Miss::kNone;
  const auto* entry = table->Find(ResourceId::From(type), ResourceId::From(name), language, &miss);
  if (!entry) {
    SetLastError(miss == ResourceTable::Miss::kType   ? ERROR_RESOURCE_TYPE_NOT_FOUND
                 : miss == ResourceTable::Miss::kName ? ERROR_RESOURCE_NAME_NOT_FOUND
                                                      : ERROR_RESOURCE_LANG_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<HRSRC>(const_cast<sb::win::resfmt::Entry*>(entry));
}

// The table and entry behind a handle, checked to belong together.
const sb::win::resfmt::Entry* EntryOf(HMODULE module, HRSRC resource, std::shared_ptr<const ResourceTable>* table) {
  DWORD error = 0;
  *table = ModuleResources(module, &error);
  if (!*table || !resource || !(*table)->Owns(resource)) {
    // Without a table the module itself was the problem and its error is passed on; otherwise the
    // handle is null or belongs to another table.
    SetLastError(*table ? ERROR_INVALID_HANDLE : error);
    return nullptr;
  }
  return reinterpret_cast<const sb::win::resfmt::Entry*>(resource);
}

}  // namespace

// The public order is name, then type; Find takes the type first, as FindResourceExW does.
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) { return Find(module, type, name, std::nullopt); }

HRSRC FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language) {
  // Neutral asks for the usual choice here, not for an exact match, so a resource that exists only
  // in another language is still found.
  if (language == MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL)) return Find(module, type, name, std::nullopt);
  return Find(module, type, name, language);
}

// Returns a pointer into the table's own bytes, so LockResource has nothing left to do and
// FreeResource nothing to release.
HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
  std::shared_ptr<const ResourceTable> table;
  const auto* entry = EntryOf(module, resource, &table);
  return entry ? const_cast<unsigned char*>(table->Data(*entry)) : nullptr;
}

LPVOID LockResource(HGLOBAL data) { return data; }

DWORD SizeofResource(HMODULE module, HRSRC resource) {
  std::shared_ptr<const ResourceTable> table;
  const auto* entry = EntryOf(module, resource, &table);
  return entry ? entry->size : 0;
}

BOOL FreeResource(HGLOBAL) { return FALSE; }  // Windows answers FALSE too: nothing was freed

int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int size) {
  if (!buffer || size < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Failures further down leave an empty string behind. With size 0 the buffer stands for a
  // pointer variable, so no character may be written to it.
  if (size > 0) buffer[0] = L'\0';
  // Strings are stored in blocks of 16, numbered from 1: id 37 is in block 3 (37 >> 4 is 2, plus
  // 1) at position 5 (37 & 15).
  HRSRC block = FindResourceW(instance, MAKEINTRESOURCEW((id >> 4) + 1), RT_STRING);
  if (!block) return 0;
  const auto* p = static_cast<const WCHAR*>(LockResource(LoadResource(instance, block)));
  const WCHAR* end = p + SizeofResource(instance, block) / sizeof(WCHAR);
  for (UINT i = 0; i < (id & 15); ++i) {
    // Each string is a length unit followed by that many characters, with no terminator. The
    // length is compared with what remains before p moves, which keeps p from passing end.
    if (p >= end || static_cast<size_t>(end - p - 1) < static_cast<size_t>(*p)) return 0;
    p += 1 + *p;
  }
  if (p >= end) return 0;
  const size_t length = static_cast<size_t>(*p);
  if (static_cast<size_t>(end - p - 1) < length) return 0;
  // An unused position in a block has length 0, so an empty string and a missing one are reported
  // alike.
  if (length == 0) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  // The caller gets the address of the characters inside the resource; they are not
  // zero-terminated, so the returned length is needed to read them.
  if (size == 0) {
    *reinterpret_cast<const WCHAR**>(buffer) = p + 1;
    return static_cast<int>(length);
  }
  // Leaves room for the terminator: with size 5, a string of 9 characters is cut to 4 and 4 is
  // returned.
  const size_t copied = std::min(length, static_cast<size_t>(size - 1));
  std::wmemcpy(buffer, p + 1, copied);
  buffer[copied] = L'\0';
  return static_cast<int>(copied);
}
