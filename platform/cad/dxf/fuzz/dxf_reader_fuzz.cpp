// Any bytes through the reader's stages: grouping, and the attribute table of
// every modelled record. The target must neither crash nor leak on any input.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cad/dxf/class_table.h"
#include "cad/dxf/structure.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  cad::dxf::Structure structure;
  cad::dxf::DxfError error;
  if (!cad::dxf::GroupRecords(text, structure, error)) return 0;
  for (const cad::dxf::Record& r : structure.records) {
    const cad::dxf::ClassSpec* spec = cad::dxf::FindClass(r.type);
    if (!spec) continue;
    auto tags = cad::dxf::RecordTags(text, r);
    cad::dxf::FieldMap map(*spec, tags);
    for (const auto& f : spec->fields) (void)map.InsertionPoint(f.id);
  }
  return 0;
}
