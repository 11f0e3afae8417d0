// libFuzzer target for the workbook reader. Any bytes, read as a workbook
// with small limits, must give a workbook or a refusal: no crash, no hang, no
// unbounded memory.
//
// Input starting with "PK" is taken as a zip archive as it stands. Any other
// input is split at zero bytes into the texts of the package's parts, in the
// order of kParts, and packed into a zip first: mutations then reach the XML
// readers instead of dying in the deflate stream.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "sheet/xlsx/xlsx_file.h"
#include "zip_archive.h"

namespace {

constexpr const char* kParts[] = {
    "[Content_Types].xml",      "_rels/.rels",          "xl/workbook.xml",
    "xl/_rels/workbook.xml.rels", "xl/worksheets/sheet1.xml", "xl/sharedStrings.xml",
    "xl/styles.xml",            "xl/worksheets/_rels/sheet1.xml.rels", "xl/comments1.xml",
};

sb::sheet::xlsx::ReadLimits SmallLimits() {
  sb::sheet::xlsx::ReadLimits limits;
  limits.max_part_bytes = 8 << 20;
  limits.max_package_bytes = 16 << 20;
  limits.max_cells = 100000;
  limits.max_shared_strings = 100000;
  limits.max_comments = 10000;
  limits.max_sheets = 64;
  limits.max_text_bytes = 32 << 20;
  return limits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (input.substr(0, 2) == "PK") {
    auto book = sb::sheet::xlsx::LoadWorkbookFromMemory(input, L"fuzz.xlsx", SmallLimits());
    (void)book.ok();
    return 0;
  }
  static const std::string path = [] {
    static std::string p = "/tmp/sheet_xlsx_fuzz." + std::to_string(getpid()) + ".xlsx";
    std::atexit([] { ::unlink(p.c_str()); });
    return p;
  }();
  {
    sb::sheet::xlsx::ZipWriter zip;
    if (!zip.Open(path).ok()) return 0;
    std::size_t start = 0;
    for (const char* part : kParts) {
      if (start > input.size()) break;
      std::size_t end = input.find('\0', start);
      if (end == std::string_view::npos) end = input.size();
      if (!zip.BeginPart(part).ok()) return 0;
      zip.Write(input.data() + start, end - start);
      start = end + 1;
    }
    (void)zip.Close();
  }
  auto book = sb::sheet::xlsx::LoadWorkbook(path, SmallLimits());
  (void)book.ok();
  return 0;
}
