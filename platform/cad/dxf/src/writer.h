#pragma once
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cad/dxf/error.h"
#include "source.h"

namespace cad::dxf {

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

// Receives the text in pieces of about a megabyte, in order; an error stops
// the writing and is returned.
using TextSink = std::function<std::optional<DxfError>(std::string_view)>;

// Writes the drawing from its source and the database (see writer.cpp).
// Handles for records the writer adds (the SEQEND closing new attributes)
// come from the database's seed, which moves past them. `written`, when
// given, receives every output record with its object, for Rebase.
[[nodiscard]] std::optional<DxfError> WriteDrawing(AcDbDatabase& db, const TextSink& sink,
                                                   WrittenRecords* written = nullptr);

// After the text was saved: it becomes the source of the database and of
// every object, and the database's modified marks are cleared, so the next
// save starts from what is on the disk. False when the text does not match
// the records written; the database then has lost its old records and must
// drop its source (the caller does).
[[nodiscard]] bool Rebase(AcDbDatabase& db, std::string text, WrittenRecords&& written);

}  // namespace cad::dxf
