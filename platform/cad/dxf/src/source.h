#pragma once
// What the file layer keeps of a drawing it read: the whole text and its
// records (in the database's file slot), and for each object the records it
// came from (in the object's file slot). The writer works from these.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cad/dbmain.h"
#include "cad/dxf/structure.h"
#include "cad/dxf/tag_writer.h"
#include "cad/dxf/text_codec.h"

namespace sb::cad::dxf {

// How an output record belongs to its object: its own record, one written
// with it (a POLYLINE's vertices), the SEQEND after a reference's attributes,
// a block record's BLOCK or ENDBLK, or a block record's table entry.
enum class Role : std::uint8_t { kNone, kMain, kInner, kTail, kBlockBegin, kBlockEnd, kEntry };
// What the writer wrote, for Rebase: where each record of the source went
// in the output (or that it was left out), and the records it made with the
// object each belongs to. Where the records sit in the new text is found by
// grouping it again, which costs less memory than noting every record while
// writing.
struct WrittenRecords {
  static constexpr std::uint32_t kLeftOut = 0xFFFFFFFF;
  std::vector<std::uint32_t> new_index;  // by source record
  struct Added {
    AcDbObject* obj;  // null for a record of no object (a header variable)
    Role role;
    std::uint32_t index;
  };
  std::vector<Added> added;
  std::uint32_t count = 0;  // records written
};

struct DrawingSource : AcDbFileRecord {
  std::string text;
  Structure structure;
  std::string acadver;  // "AC1009" ... "AC1032"
  // A binary file: `text` is the text of its tags (see binary_form.h), in
  // the style the binary form reads as; one_byte_codes before R13.
  bool binary = false;
  bool one_byte_codes = false;
  bool r12 = false;     // no subclass markers, no owners, no BLOCK_RECORD table
  // R2000 on: layouts as objects, and block records that name theirs. R13
  // and R14 have the structure of R2000 without them (paper space is the
  // block *PAPER_SPACE).
  bool layouts = false;
  TextCodec codec = TextCodec::Utf8();
  TagStyle style;
  // A file without a layer table gets one at load, with the layer "0" its
  // entities are on; both are written only once a new layer needs them.
  AcDbObjectId implied_layer_zero;
  // The file states no handles (old R12 files). Handles were given at load,
  // in file order, to every record that needs one when it is written with
  // handles; `assigned` holds them by record index (0: none needed).
  bool handle_less = false;
  std::vector<std::uint64_t> assigned;
  // Records whose object the reader gave another handle than the record
  // states (a handle used twice, or none where one belongs), in file order.
  // They are written with the object's handle, so that the next load numbers
  // the object the same: the one change a load makes to what is written back.
  std::vector<std::uint32_t> renumbered;
  // A save's rebase that waits for SettleSource: `text` is the saved text,
  // `structure` is empty and the objects still hold their old record numbers.
  // The objects of made records are held by id, since one may be gone by
  // the time the rebase is finished.
  struct Unsettled {
    std::vector<std::uint32_t> new_index;  // WrittenRecords::new_index
    struct Added {
      AcDbObjectId id;
      Role role;
      std::uint32_t index;
    };
    std::vector<Added> added;  // those of objects
    std::uint32_t count = 0;
  };
  std::unique_ptr<Unsettled> unsettled;
  bool unreadable = false;  // the saved text did not group into what was written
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

}  // namespace sb::cad::dxf
