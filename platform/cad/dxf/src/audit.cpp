#include "cad/dxf/audit.h"

namespace cad::dxf {

std::string AuditReport::Describe() const {
  std::string out;
  auto add = [&out](const AuditFinding& f, const char* state) {
    out += "E" + std::to_string(static_cast<int>(f.code));
    if (f.line) out += " line " + std::to_string(f.line);
    if (!f.line && f.offset) out += " byte " + std::to_string(f.offset);
    out += " (" + std::string(state) + "): " + f.message + "\n";
  };
  for (const AuditFinding& f : unfixed) add(f, "not fixed");
  for (const AuditFinding& f : fixed) add(f, "fixed");
  return out;
}

}  // namespace cad::dxf
