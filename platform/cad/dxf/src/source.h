#pragma once
// What the file layer keeps of a drawing it read: the whole text and its
// records (in the database's file slot), and for each object the records it
// came from (in the object's file slot). The writer works from these.
#include <cstdint>
#include <string>
#include <vector>

#include "cad/dbmain.h"
#include "cad/dxf/structure.h"
#include "cad/dxf/tag_writer.h"
#include "cad/dxf/text_codec.h"

namespace cad::dxf {

struct DrawingSource : AcDbFileRecord {
  std::string text;
  Structure structure;
  std::string acadver;  // "AC1009" ... "AC1032"
  bool r12 = false;     // no subclass markers, no owners, no BLOCK_RECORD table
  TextCodec codec = TextCodec::Utf8();
  TagStyle style;
  // The file states no handles (old R12 files). Handles were given at load,
  // in file order, to every record that needs one when it is written with
  // handles; `assigned` holds them by record index (0: none needed).
  bool handle_less = false;
  std::vector<std::uint64_t> assigned;
};

// The records an object came from: `record` is its own; an INSERT's SEQEND
// (after its attributes) is `tail`; a POLYLINE's VERTEX and SEQEND records
// run up to `last` and are written with it. Every object of a drawing has
// one, so it is kept to 24 bytes (a 32-byte heap block).
struct ObjectSource : AcDbFileRecord {
  static constexpr std::uint32_t kNone = 0xFFFFFFFF;
  ObjectSource(std::uint32_t r, std::uint32_t l, std::uint32_t t) : record(r), last(l), tail(t) {}
  std::uint32_t record;
  std::uint32_t last;
  std::uint32_t tail;
};

// A block table record's: also its BLOCK and ENDBLK records.
struct BlockSource : ObjectSource {
  using ObjectSource::ObjectSource;
  std::uint32_t block_begin = kNone;
  std::uint32_t block_end = kNone;
};

inline const DrawingSource* SourceOf(const AcDbDatabase& db) {
  return dynamic_cast<const DrawingSource*>(db.fileRecord());
}
// Only this layer sets objects' file records, and only to ObjectSource.
inline const ObjectSource* SourceOf(const AcDbObject& obj) {
  return static_cast<const ObjectSource*>(obj.fileRecord());
}
// Null for an object that has no BLOCK and ENDBLK records.
inline BlockSource* BlockSourceOf(const AcDbObject& obj) {
  return dynamic_cast<BlockSource*>(obj.fileRecord());
}

}  // namespace cad::dxf
