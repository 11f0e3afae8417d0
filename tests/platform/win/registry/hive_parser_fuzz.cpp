// libFuzzer target: any bytes as a hive file. The reader must refuse or
// accept them without reading out of bounds, and what it accepts must write
// out as a file that reads back and writes out to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "registry_reg_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto root = sb::win::reg::ParseHive(bytes, L"HKEY_CURRENT_USER");
  if (!root) return 0;
  std::string once = sb::win::reg::FormatHive(*root, L"HKEY_CURRENT_USER");
  auto again = sb::win::reg::ParseHive(once, L"HKEY_CURRENT_USER");
  if (!again) std::abort();
  if (sb::win::reg::FormatHive(*again, L"HKEY_CURRENT_USER") != once) std::abort();
  return 0;
}
