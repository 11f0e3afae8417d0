#pragma once
// Findings about a drawing that reads as DXF but breaks the database's rules.
// Such a drawing still loads as far as it can and is written back as it came
// (real CAD programs write such files and their users expect them to open);
// each finding carries a number that stays the same from release to release,
// and fixed findings (the loader repaired the database's view) are kept apart
// from unfixed ones (the database's view lacks something the file has).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class AcDbDatabase;
class AcDbObject;

namespace sb::cad::dxf {

enum class AuditCode : int {
  kDuplicateHandle = 101,      // fixed: the later object got a new handle, which a save writes
  kMissingHandle = 102,        // fixed: an object without a handle got one, which a save writes
  kOwnerNotFound = 103,        // an entity's owner does not exist (fixed: placed in its space)
  kBlockNotFound = 104,        // unfixed: a reference names no block; kept as an opaque entity
  kStrayAttribute = 105,       // unfixed: an attribute outside any reference; kept opaque
  kLayerNotFound = 106,        // unfixed: an entity names a layer the table lacks
  kZeroScale = 107,            // unfixed: a reference scaled by zero; kept as an opaque entity
  kBadTableRecord = 108,       // unfixed: a record without a name or with a taken name; kept opaque
  kBlockRecordMissing = 109,   // fixed: a block without its block record got one
  kSequenceNotClosed = 110,    // fixed: attributes or vertices without their SEQEND
  kObjectOwnerNotFound = 111,  // unfixed: an object's owner does not exist
  kLayoutBlockNotFound = 112,  // unfixed: a layout names no block record
  kBlockCycle = 113,           // unfixed: a block inserts itself, directly or through others
  kLayoutBlockInserted = 114,  // unfixed: a reference inserts a layout's block (*Model_Space, *Paper_Space)
  kAttribsFollowWithout = 115, // unfixed: a reference says attributes follow (66 = 1) and none do
  // The file's form, read the one way it can be read (fixed):
  kVariablesOutsideHeader = 201,  // header variables after the header's ENDSEC
  kEndMarkerMissing = 202,        // ENDTAB, ENDBLK, ENDSEC or EOF left out
};

struct AuditFinding {
  AuditCode code;
  std::uint32_t line = 0;  // line of the record concerned (0: none)
  std::string message;
  std::uint64_t offset = 0;  // the record's byte in a binary file, where line is 0
};

struct AuditReport {
  std::vector<AuditFinding> fixed;
  std::vector<AuditFinding> unfixed;

  bool empty() const { return fixed.empty() && unfixed.empty(); }
  bool Has(AuditCode code) const {
    for (auto* list : {&fixed, &unfixed})
      for (const AuditFinding& f : *list)
        if (f.code == code) return true;
    return false;
  }
  // "E104 line 120: ..." per finding, fixed ones marked as such.
  std::string Describe() const;
};

// The nesting of blocks: every block that inserts itself (one finding for
// each cycle, naming its blocks), and every reference of a layout's block.
// `line_of` gives the line of the record an object was read from (0: none).
void AuditBlockNesting(const AcDbDatabase& db, const std::function<std::uint32_t(const AcDbObject&)>& line_of,
                       AuditReport& report);

}  // namespace sb::cad::dxf
