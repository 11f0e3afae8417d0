// Any bytes through the reader: grouping, binding into a database and the
// audit. Besides never crashing or leaking, the target checks the round
// trip: whatever reads must write back byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cad/dxf/dxf_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  cad::dxf::ReadResult r = cad::dxf::ReadDxf(text);
  if (!r.database) return 0;
  (void)cad::dxf::AuditDatabase(*r.database);
  std::string out;
  if (cad::dxf::WriteDxf(*r.database, out) || out != text) std::abort();
  return 0;
}
