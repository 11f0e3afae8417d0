#pragma once
// Grouping: the tags of a drawing are cut into records that tile the file
// without a gap: every byte belongs to exactly one record, in file order. A
// record is a structural marker (section, table or block start and end), a
// header variable, a table entry, an entity, an object, or an opaque record
// of a section nobody models. Records know their type and handle as the file
// states them; nothing here looks a handle up or checks an owner.
//
// Because records tile the file, writing every record's bytes gives the file
// back unchanged; the writer regenerates only the records whose object the
// database changed.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cad/dxf/audit.h"
#include "cad/dxf/error.h"
#include "cad/dxf/tag_reader.h"

namespace sb::cad::dxf {

enum class SectionKind : std::uint8_t {
  kNone, kHeader, kClasses, kTables, kBlocks, kEntities, kObjects, kOther
};

enum class RecordKind : std::uint8_t {
  kPrologue,      // a byte-order mark and comments before the first section
  kSectionStart,  // 0 SECTION, 2 name
  kSectionEnd,    // 0 ENDSEC
  kHeaderVar,     // 9 $NAME and its value tags
  kTableStart,    // 0 TABLE, 2 name and the table's own tags
  kTableEnd,      // 0 ENDTAB
  kTableEntry,    // one record of a symbol table (LAYER, BLOCK_RECORD, ...)
  kBlockBegin,    // 0 BLOCK
  kBlockEnd,      // 0 ENDBLK
  kEntity,        // an entity of the BLOCKS or ENTITIES section
  kObject,        // an object of the OBJECTS section
  kOpaque,        // a record of CLASSES or of a section nobody models
  kEof,           // 0 EOF and whatever bytes follow it
};

// One record of a drawing, as compact as a plain description allows: a
// drawing holds records by the hundred thousand, all of them kept while it is
// open. Its type is found in the text it came from (type()); its name and
// owner, which only loading needs, are read from its tags (RecordName,
// StatedOwner).
struct Record {
  std::uint32_t begin = 0;  // byte span in the text
  std::uint32_t end = 0;
  std::uint32_t line = 0;   // line of the record's first tag
  std::uint32_t type_at = 0;  // where the value of its 0 tag (or 9 tag) lies in the text
  // The type's length; a type longer than this is no type any program
  // writes, and is kept cut short.
  std::uint16_t type_size = 0;
  RecordKind kind = RecordKind::kOpaque;
  SectionKind section = SectionKind::kNone;
  bool has_handle = false;
  bool unreadable_handle = false;  // its handle group holds no hexadecimal number
  std::uint64_t handle = 0;  // 5 (105 for DIMSTYLE) as stated; 0 when the record has none

  // Value of the 0 tag ("INSERT", "TABLE"); the variable name of a header
  // variable; empty for the prologue.
  std::string_view type(std::string_view text) const { return text.substr(type_at, type_size); }
};
static_assert(sizeof(Record) == 32);

// Files larger than this are refused: the reader keeps the file in memory,
// and the database needs a few times that again. A drawing of a million
// block references with a few attributes each is some 1.3 GB; the records'
// 32-bit offsets would reach twice as far.
inline constexpr std::size_t kMaxFileSize = std::size_t{1} << 31;
// A drawing of the largest size holds some ten million records; far more
// than that means absurd input (records of a few bytes each), refused before
// their bookkeeping outgrows the file many times over.
inline constexpr std::size_t kMaxRecords = std::size_t{1} << 25;

struct Structure {
  std::vector<Record> records;
  bool crlf = false;        // the first line ends in CR LF
  bool padded_codes = false;  // group codes right-aligned to three columns ("  0")
  bool lower_hex = false;     // the first handle with a letter writes it in lower case
  // How the file breaks the format's structure where it can be read only one
  // way: header variables outside the header, end markers left out.
  std::vector<AuditFinding> repairs;
};

// A large ENTITIES section is grouped on several processors: cut into
// pieces of about `piece` bytes, each starting at a record, grouped side by
// side and joined. A piece is kept only when the one before it ended exactly
// where it starts; from the first that did not (or that met the section's
// end) one pass goes on, so the records are always those of a single pass.
struct GroupOptions {
  std::size_t parallel_from = std::size_t{8} << 20;  // section bytes from which pieces pay off
  std::size_t piece = std::size_t{2} << 20;
  unsigned threads = 0;  // 0: the processors the process may use, at most 8
  std::size_t expected_records = 0;  // the list's room, when the caller knows the count
};

// Cuts `text` into records. Where a producer left out an end marker (ENDTAB,
// ENDBLK, ENDSEC, EOF) that the next marker shows must have been there, a
// record of no bytes stands for it. On failure returns false with `error` naming the
// line and what was expected; `out` is then unspecified.
[[nodiscard]] bool GroupRecords(std::string_view text, Structure& out, DxfError& error,
                                const GroupOptions& options = {});

// The tags of one record, read again from its bytes (the grouping has checked
// them already, so this cannot fail on a grouped text).
std::vector<Tag> RecordTags(std::string_view text, const Record& record);
// The same into `tags`, reusing its storage.
void RecordTags(std::string_view text, const Record& record, std::vector<Tag>& tags);

SectionKind SectionKindOf(std::string_view name);

// The 2 tag of a section, table or block start (the first one of its
// record); empty for other records and for one without it.
std::string_view RecordName(std::string_view text, const Record& record);

// The owner a record states: its first 330 outside 102 groups, before the
// first subclass marker; 0 when it states none.
std::uint64_t StatedOwner(std::span<const Tag> tags);
// The index of that tag among the record's tags; -1 when there is none.
int StatedOwnerTag(std::span<const Tag> tags);

}  // namespace sb::cad::dxf
