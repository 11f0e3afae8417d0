// libFuzzer target for the workbook reader: any bytes, read as a workbook
// package with small limits, must give a workbook or a refusal, never a
// crash, a hang or unbounded memory.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sheet/xlsx/xlsx_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sb::sheet::xlsx::ReadLimits limits;
  limits.max_part_bytes = 8 << 20;
  limits.max_package_bytes = 16 << 20;
  limits.max_cells = 100000;
  limits.max_shared_strings = 100000;
  limits.max_comments = 10000;
  limits.max_sheets = 64;
  auto book = sb::sheet::xlsx::LoadWorkbookFromMemory(
      std::string_view(reinterpret_cast<const char*>(data), size), L"fuzz.xlsx", limits);
  (void)book.ok();
  return 0;
}
