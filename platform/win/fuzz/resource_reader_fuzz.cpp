// The resource reader on any bytes: a module file's table is outside input
// (any file can be loaded as data). Parse, look up, walk the version tree;
// no crash, no read outside the bytes.
#include <cstdint>
#include <cstring>
#include <vector>

#include "../src/resource_table.h"
#include "win/version.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  auto table = sb::win::ResourceTable::Parse(std::vector<unsigned char>(data, data + size));
  if (!table) return 0;
  using sb::win::ResourceId;
  const LPCWSTR types[] = {RT_STRING, RT_VERSION, RT_CURSOR, L"CUSTOM"};
  for (LPCWSTR type : types) {
    for (WORD name = 1; name < 4; ++name) {
      const auto* entry =
          table->Find(ResourceId::From(type), ResourceId::From(MAKEINTRESOURCEW(name)), std::nullopt, nullptr);
      if (!entry || entry->size < 2 || type != RT_VERSION) continue;
      // As GetFileVersionInfoW hands it over: a copy whose root length fits it.
      std::vector<unsigned char> copy(table->Data(*entry), table->Data(*entry) + entry->size);
      WORD root;
      std::memcpy(&root, copy.data(), 2);
      if (root > copy.size()) continue;
      void* value = nullptr;
      UINT length = 0;
      VerQueryValueW(copy.data(), L"\\", &value, &length);
      VerQueryValueW(copy.data(), L"\\StringFileInfo\\040904B0\\FileVersion", &value, &length);
      VerQueryValueW(copy.data(), L"\\VarFileInfo\\Translation", &value, &length);
    }
  }
  return 0;
}
