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

// The records an object came from: `record` is its own; a reference's
// SEQEND (after its attributes) is `tail`; a POLYLINE's VERTEX and SEQEND
// records run up to `last` and are written with it. Every object of a drawing
// has these, so they live in the object's inline file index: its first
// number is `record`, its second `tail` for a reference (whose `last` is its
// record) and `last` for anything else (which has no tail).
struct ObjectSource {
  static constexpr std::uint32_t kNone = AcDbFileIndex::kNone;
  std::uint32_t record = kNone;
  std::uint32_t last = kNone;
  std::uint32_t tail = kNone;
};

// A block table record's BLOCK and ENDBLK records: a file record of its own,
// since few objects need one.
struct BlockSource : AcDbFileRecord {
  std::uint32_t block_begin = ObjectSource::kNone;
  std::uint32_t block_end = ObjectSource::kNone;
};

inline const DrawingSource* SourceOf(const AcDbDatabase& db) {
  return dynamic_cast<const DrawingSource*>(db.fileRecord());
}

inline ObjectSource SourceOf(const AcDbObject& obj) {
  AcDbFileIndex index = obj.fileIndex();
  if (AcDbBlockReference::cast(&obj)) return {index.first, index.first, index.second};
  return {index.first, index.second, ObjectSource::kNone};
}

inline void SetSource(AcDbObject& obj, const ObjectSource& s) {
  obj.setFileIndex({s.record, AcDbBlockReference::cast(&obj) ? s.tail : s.last});
}

// Only this layer sets file records, and only to BlockSource. Null for an
// object that has no BLOCK and ENDBLK records.
inline BlockSource* BlockSourceOf(const AcDbObject& obj) { return static_cast<BlockSource*>(obj.fileRecord()); }

// The object was read from the file, or written to it by a save (a block
// record of an R12 file has no record of its own, only its BLOCK and ENDBLK).
inline bool IsFromFile(const AcDbObject& obj) { return !obj.fileIndex().isNone() || obj.fileRecord(); }

}  // namespace cad::dxf
