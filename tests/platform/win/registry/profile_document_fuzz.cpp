// libFuzzer target: any bytes as an INI file. Reading and writing back
// untouched must give the same bytes, and a value set must read back.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "profile_document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  sb::win::profile::Document doc(bytes);
  if (doc.Bytes() != bytes) std::abort();
  (void)doc.Sections();
  doc.Set(L"Export", L"AddHeader", L"1");
  auto value = doc.Get(L"export", L"addheader");
  if (!value || *value != L"1") std::abort();
  doc.DeleteSection(L"Export");
  if (doc.Get(L"Export", L"AddHeader")) std::abort();
  return 0;
}
