#pragma once
// One attribute table per modelled DXF class: for each value the database
// models, its group code, the subclass it sits in, its default, whether it may
// be absent, and how it is checked. Loading reads values through this table,
// the writer patches values through it (adding an optional group when a value
// leaves its default), and the audit checks through it, so a new field is one
// line here.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "cad/dxf/tag_reader.h"

namespace sb::cad::dxf {

enum class FieldId : std::uint8_t {
  // entity common part
  kLayer, kPaperSpace,
  // INSERT / MINSERT
  kAttribsFollow, kBlockName, kPosX, kPosY, kPosZ, kScaleX, kScaleY, kScaleZ, kRotation,
  kColumns, kRows, kColumnSpacing, kRowSpacing, kNormalX, kNormalY, kNormalZ,
  // ATTRIB / ATTDEF (their text part and their attribute part)
  kHeight, kText, kOblique, kWidth, kStyle, kGeneration, kHorzAlign, kAlignX, kAlignY, kAlignZ,
  kTag, kPrompt, kAttFlags, kFieldLength, kVertAlign,
  // symbol table records, BLOCK
  kName, kFlags, kColor, kLinetype, kBaseX, kBaseY, kBaseZ, kXrefPath, kLayoutHandle,
  // LAYOUT
  kLayoutName, kLayoutFlags, kTabOrder, kLayoutBlockRecord,
  kCount
};

enum class Check : std::uint8_t {
  kNone,
  kNonZero,      // a scale factor: zero makes the reference singular
  kLayerExists,  // names a layer of the drawing
  kBlockExists,  // names a block of the drawing
};

struct FieldSpec {
  FieldId id;
  std::int16_t code;
  std::string_view subclass;  // the subclass marker it follows; empty: any part
  const char* default_value;  // as written in a file; nullptr when the group is required
  Check check = Check::kNone;
};

struct ClassSpec {
  std::string_view type;  // the 0 tag ("INSERT")
  std::span<const FieldSpec> fields;
};

// The table of a record type, or nullptr when the class is not modelled.
const ClassSpec* FindClass(std::string_view type);
// The table every other entity is read with: its layer and space.
const ClassSpec& AnyEntityClass();

// Where each field of a class sits among a record's tags: the index of its tag,
// or -1 when the record leaves it out. Extended data, 102 groups and embedded
// objects are not searched; in files without subclass markers (R12) every
// field is looked for by its code alone.
class FieldMap {
 public:
  FieldMap(const ClassSpec& spec, std::span<const Tag> tags);

  const ClassSpec& spec() const { return *spec_; }
  int IndexOf(FieldId id) const { return index_[static_cast<int>(id)]; }
  bool Has(FieldId id) const { return IndexOf(id) >= 0; }
  const FieldSpec* Spec(FieldId id) const;

  // Values with the table's defaults for absent groups.
  double Double(FieldId id) const;
  std::int64_t Int(FieldId id) const;
  std::string_view Text(FieldId id) const;  // raw file bytes
  std::uint64_t Handle(FieldId id) const;

  // The first field the record states whose value the database holds as a
  // number but that reads as none ("1,5", a word); nullptr when all read.
  // Names and handles are not asked about: what names nothing is a finding
  // of the audit, not a reason to refuse the file.
  const Tag* Unreadable() const;

  // Where a new tag of an absent field goes: before this tag index.
  int InsertionPoint(FieldId id) const;

 private:
  const ClassSpec* spec_;
  std::span<const Tag> tags_;
  std::int32_t index_[static_cast<int>(FieldId::kCount)];
};

// The table's checks on one record: the fields whose check fails, in table
// order. kNonZero fails on a zero value; kLayerExists and kBlockExists ask
// `exists` about the name as the file writes it. Absent fields are checked
// with their defaults.
std::vector<const FieldSpec*> FailedChecks(const FieldMap& map,
                                           const std::function<bool(Check, std::string_view)>& exists);

}  // namespace sb::cad::dxf
