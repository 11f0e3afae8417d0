/*
 * Describes, as constant tables, which group codes carry which fields of each record type, and
 * finds those fields in a record's tags. A caller picks a table with FindClass, or AnyEntityClass
 * where that gives null, and builds a FieldMap from it. The constructor scans the tags once and
 * keeps the position of each field it finds. The getters read through those positions and fall
 * back to the table's defaults. InsertionPoint uses the order of the same table to place a field
 * the record lacks, and FailedChecks runs the checks named there.
 */
#include "cad/dxf/class_table.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>
#include <cstring>

namespace sb::cad::dxf {

namespace {

using F = FieldId;

constexpr const char* kEnt = "AcDbEntity";

// Entity common part first, then each class's own groups in the order the
// host writes them, so that a group added later lands where a reader expects it.
constexpr FieldSpec kInsert[] = {
    {F::kLayer, 8, kEnt, "0", Check::kLayerExists},
    {F::kPaperSpace, 67, kEnt, "0"},
    {F::kAttribsFollow, 66, "", "0"},
    {F::kBlockName, 2, "", nullptr, Check::kBlockExists},
    {F::kPosX, 10, "", nullptr},
    {F::kPosY, 20, "", nullptr},
    {F::kPosZ, 30, "", "0.0"},
    {F::kScaleX, 41, "", "1.0", Check::kNonZero},
    {F::kScaleY, 42, "", "1.0", Check::kNonZero},
    {F::kScaleZ, 43, "", "1.0", Check::kNonZero},
    {F::kRotation, 50, "", "0.0"},
    {F::kColumns, 70, "", "1"},
    {F::kRows, 71, "", "1"},
    {F::kColumnSpacing, 44, "", "0.0"},
    {F::kRowSpacing, 45, "", "0.0"},
    {F::kNormalX, 210, "", "0.0"},
    {F::kNormalY, 220, "", "0.0"},
    {F::kNormalZ, 230, "", "1.0"},
};

// One list for the part ATTRIB and ATTDEF share, so that codes, defaults and order cannot drift
// apart between the two.
#define SB_TEXT_PART                                   \
  {F::kLayer, 8, kEnt, "0", Check::kLayerExists},      \
  {F::kPaperSpace, 67, kEnt, "0"},                     \
  {F::kPosX, 10, "AcDbText", nullptr},                 \
  {F::kPosY, 20, "AcDbText", nullptr},                 \
  {F::kPosZ, 30, "AcDbText", "0.0"},                   \
  {F::kHeight, 40, "AcDbText", nullptr},               \
  {F::kText, 1, "AcDbText", ""},                       \
  {F::kRotation, 50, "AcDbText", "0.0"},               \
  {F::kWidth, 41, "AcDbText", "1.0"},                  \
  {F::kOblique, 51, "AcDbText", "0.0"},                \
  {F::kStyle, 7, "AcDbText", "STANDARD"},              \
  {F::kGeneration, 71, "AcDbText", "0"},               \
  {F::kHorzAlign, 72, "AcDbText", "0"},                \
  {F::kAlignX, 11, "AcDbText", "0.0"},                 \
  {F::kAlignY, 21, "AcDbText", "0.0"},                 \
  {F::kAlignZ, 31, "AcDbText", "0.0"},                 \
  {F::kNormalX, 210, "AcDbText", "0.0"},               \
  {F::kNormalY, 220, "AcDbText", "0.0"},               \
  {F::kNormalZ, 230, "AcDbText", "1.0"}

constexpr FieldSpec kAttrib[] = {
    SB_TEXT_PART,
    {F::kTag, 2, "AcDbAttribute", nullptr},
    {F::kAttFlags, 70, "AcDbAttribute", "0"},
    {F::kFieldLength, 73, "AcDbAttribute", "0"},
    {F::kVertAlign, 74, "AcDbAttribute", "0"},
};

// The prompt stands before the tag, and InsertionPoint follows that: a missing group 3 goes right
// after the AcDbAttributeDefinition marker, ahead of group 2.
constexpr FieldSpec kAttdef[] = {
    SB_TEXT_PART,
    {F::kPrompt, 3, "AcDbAttributeDefinition", ""},
    {F::kTag, 2, "AcDbAttributeDefinition", nullptr},
    {F::kAttFlags, 70, "AcDbAttributeDefinition", "0"},
    {F::kFieldLength, 73, "AcDbAttributeDefinition", "0"},
    {F::kVertAlign, 74, "AcDbAttributeDefinition", "0"},
};
#undef SB_TEXT_PART

constexpr FieldSpec kLayer[] = {
    {F::kName, 2, "AcDbLayerTableRecord", nullptr},
    {F::kFlags, 70, "AcDbLayerTableRecord", "0"},
    {F::kColor, 62, "AcDbLayerTableRecord", "7"},
    {F::kLinetype, 6, "AcDbLayerTableRecord", "CONTINUOUS"},
};

constexpr FieldSpec kBlockRecord[] = {
    {F::kName, 2, "AcDbBlockTableRecord", nullptr},
    {F::kLayoutHandle, 340, "AcDbBlockTableRecord", "0"},
};

// Unlike the entity tables, the layer here carries no check, so FailedChecks does not report a
// BLOCK on an unknown layer.
constexpr FieldSpec kBlock[] = {
    {F::kLayer, 8, kEnt, "0"},
    {F::kPaperSpace, 67, kEnt, "0"},
    {F::kName, 2, "AcDbBlockBegin", nullptr},
    {F::kFlags, 70, "AcDbBlockBegin", "0"},
    {F::kBaseX, 10, "AcDbBlockBegin", "0.0"},
    {F::kBaseY, 20, "AcDbBlockBegin", "0.0"},
    {F::kBaseZ, 30, "AcDbBlockBegin", "0.0"},
    {F::kXrefPath, 1, "AcDbBlockBegin", ""},
};

constexpr FieldSpec kEntityOnly[] = {
    {F::kLayer, 8, kEnt, "0", Check::kLayerExists},
    {F::kPaperSpace, 67, kEnt, "0"},
};

constexpr FieldSpec kStyle[] = {
    {F::kName, 2, "AcDbTextStyleTableRecord", nullptr},
    {F::kFlags, 70, "AcDbTextStyleTableRecord", "0"},
};

// The subclass matters for 330: in a record with markers, an owner handle that comes before the
// AcDbLayout marker is not taken for the block record.
constexpr FieldSpec kLayout[] = {
    {F::kLayoutName, 1, "AcDbLayout", nullptr},
    {F::kLayoutFlags, 70, "AcDbLayout", "1"},
    {F::kTabOrder, 71, "AcDbLayout", "0"},
    {F::kLayoutBlockRecord, 330, "AcDbLayout", nullptr},
};

// LookupOf knows a spec by its address, so a FieldMap needs an element of this table or kAnyEntity
// itself. With a copy, every field would read as absent.
constexpr ClassSpec kClasses[] = {
    {"INSERT", kInsert},
    {"ATTRIB", kAttrib},
    {"ATTDEF", kAttdef},
    {"LAYER", kLayer},
    {"BLOCK_RECORD", kBlockRecord},
    {"BLOCK", kBlock},
    {"ENDBLK", kEntityOnly},
    {"SEQEND", kEntityOnly},
    {"LAYOUT", kLayout},
    {"STYLE", kStyle},
};

// Fallback for every other entity: its layer and space are all we read.
constexpr ClassSpec kAnyEntity{"", kEntityOnly};

// An empty spec matches under any marker, as for INSERT's own groups. Other fields count only
// under their own marker.
bool SameSubclass(std::string_view spec, std::string_view current) {
  return spec.empty() || current == spec;
}

// Per class: which field a group code is (each code names at most one field
// of a class), and where each field sits in the class's list.
struct Lookup {
  // Both arrays hold positions in the class's field list, with -1 for none. The int8 entries limit
  // a class to 128 fields.
  std::array<std::int8_t, kMaxGroupCode + 1> field_of_code;
  std::array<std::int8_t, static_cast<int>(FieldId::kCount)> index_of_id;
};

// The tables are built on the first call and not changed afterwards, so the returned references
// stay valid.
const Lookup& LookupOf(const ClassSpec& spec) {
  static const auto tables = [] {
    std::vector<std::pair<const ClassSpec*, Lookup>> out;
    auto add = [&out](const ClassSpec& c) {
      Lookup l;
      l.field_of_code.fill(-1);
      l.index_of_id.fill(-1);
      for (std::size_t k = 0; k < c.fields.size(); ++k) {
        // A code listed twice in one class would leave only the later field reachable, hence the
        // rule of one field per code.
        l.field_of_code[c.fields[k].code] = static_cast<std::int8_t>(k);
        l.index_of_id[static_cast<int>(c.fields[k].id)] = static_cast<std::int8_t>(k);
      }
      out.emplace_back(&c, l);
    };
    for (const ClassSpec& c : kClasses) add(c);
    add(kAnyEntity);
    return out;
  }();
  for (const auto& [c, l] : tables)
    if (c == &spec) return l;
  static const Lookup none = [] {
    Lookup l;
    l.field_of_code.fill(-1);
    l.index_of_id.fill(-1);
    return l;
  }();
  return none;
}

}  // namespace

const ClassSpec* FindClass(std::string_view type) {
  for (const ClassSpec& c : kClasses)
    if (c.type == type) return &c;
  return nullptr;
}

const ClassSpec& AnyEntityClass() { return kAnyEntity; }

FieldMap::FieldMap(const ClassSpec& spec, std::span<const Tag> tags) : spec_(&spec), tags_(tags) {
  for (auto& i : index_) i = -1;
  const Lookup& lookup = LookupOf(spec);
  bool markers = false;
  // Whether the record has markers must be known before the first field is judged, so this takes a
  // pass of its own. R12 records have none, and there the code alone decides.
  for (const Tag& t : tags)
    if (t.code == 100) markers = true;
  std::string_view subclass;
  bool in_group = false;
  std::size_t found = 0;
  // Tag 0 names the record's type and is no field. The scan ends early once every field has been
  // found.
  for (std::size_t i = 1; i < tags.size() && found < spec.fields.size(); ++i) {
    const Tag& t = tags[i];
    if (t.code == 1001 || t.code == 101) break;  // extended data, embedded object
    // Values inside a 102 group, such as the 330 handles of a reactor list, belong to the group
    // and must not fill a field. A 102 whose value does not start with a brace closes it.
    if (t.code == 102) {
      in_group = !t.value.empty() && t.value.front() == '{';
      continue;
    }
    if (in_group) continue;
    if (t.code == 100) {
      subclass = t.value;
      continue;
    }
    // The code is used as an index unchecked, so tags must carry codes from 0 to kMaxGroupCode.
    int k = lookup.field_of_code[t.code];
    if (k < 0) continue;
    const FieldSpec& f = spec.fields[k];
    int& slot = index_[static_cast<int>(f.id)];
    // The first match wins; later repeats of the code are ignored.
    if (slot >= 0) continue;
    if (markers && !SameSubclass(f.subclass, subclass)) continue;
    slot = static_cast<std::int32_t>(i);
    ++found;
  }
}

// Gives the first bad number in table order, not file order, or null. Absent fields pass, since
// their defaults apply. The numeric getters turn unreadable text into 0, so only this call tells
// it from a real zero.
const Tag* FieldMap::Unreadable() const {
  for (const FieldSpec& f : spec_->fields) {
    int i = IndexOf(f.id);
    if (i < 0) continue;
    ValueKind kind = KindOfCode(f.code);
    if (kind == ValueKind::kText || kind == ValueKind::kHandle || kind == ValueKind::kBinary) continue;
    if (!ValueFitsCode(f.code, tags_[i].value)) return &tags_[i];
  }
  return nullptr;
}

const FieldSpec* FieldMap::Spec(FieldId id) const {
  int k = LookupOf(*spec_).index_of_id[static_cast<int>(id)];
  return k < 0 ? nullptr : &spec_->fields[k];
}

// The default stands in only for an absent field; a group present with an empty value stays empty.
// An INSERT without group 41 gives "1.0", one without group 2 an empty view.
std::string_view FieldMap::Text(FieldId id) const {
  int i = IndexOf(id);
  if (i >= 0) return tags_[i].value;
  const FieldSpec* f = Spec(id);
  return f && f->default_value ? std::string_view(f->default_value) : std::string_view();
}

double FieldMap::Double(FieldId id) const { return ParseDouble(Text(id)).value_or(0.0); }
std::int64_t FieldMap::Int(FieldId id) const {
  return ParseInt(Text(id), ValueKind::kInt64).value_or(0);
}
std::uint64_t FieldMap::Handle(FieldId id) const { return ParseHandle(Text(id)).value_or(0); }

// Returns the index in the tags at which the new tag is to be inserted; the end of the record if
// the class has no such field.
int FieldMap::InsertionPoint(FieldId id) const {
  const FieldSpec* target = Spec(id);
  if (!target) return static_cast<int>(tags_.size());
  // After the nearest earlier field of the same subclass that the record has.
  int after = -1;
  for (const FieldSpec& f : spec_->fields) {
    if (&f == target) break;
    bool same = f.subclass == target->subclass;
    // Later table entries overwrite earlier ones. With INSERT tags 0, 8, 2, 10, 20, 30, 41 at
    // indexes 0 to 6, a new 42 finds 41 last and goes to index 7.
    if (same && IndexOf(f.id) >= 0) after = IndexOf(f.id);
  }
  if (after >= 0) return after + 1;
  // Else right after its subclass marker.
  if (!target->subclass.empty()) {
    for (std::size_t i = 1; i < tags_.size(); ++i)
      if (tags_[i].code == 100 && tags_[i].value == target->subclass) return static_cast<int>(i + 1);
  }
  // Else before the next later field the record has (R12: no markers).
  bool past = false;
  // INSERT's own groups come here too, having no marker name to look for: a missing 66 goes before
  // the block name, and so after the marker that precedes it.
  for (const FieldSpec& f : spec_->fields) {
    if (&f == target) {
      past = true;
      continue;
    }
    if (past && IndexOf(f.id) >= 0) return IndexOf(f.id);
  }
  // Else after any earlier field at all.
  for (const FieldSpec& f : spec_->fields) {
    if (&f == target) break;
    // Here the furthest position counts, whatever the subclass, because the record may hold its
    // fields in another order than the table.
    if (IndexOf(f.id) >= 0) after = std::max(after, IndexOf(f.id));
  }
  return after >= 0 ? after + 1 : static_cast<int>(tags_.size());
}

// Absent fields are checked by their defaults: a missing layer is looked up as "0", a missing
// block name as an empty name. The results point into the class's table, in its order.
std::vector<const FieldSpec*> FailedChecks(const FieldMap& map,
                                           const std::function<bool(Check, std::string_view)>& exists) {
  std::vector<const FieldSpec*> failed;
  for (const FieldSpec& f : map.spec().fields) {
    switch (f.check) {
      case Check::kNone: break;
      case Check::kNonZero:
        // An unreadable scale also reads as 0 and so fails here.
        if (map.Double(f.id) == 0) failed.push_back(&f);
        break;
      case Check::kLayerExists:
      case Check::kBlockExists:
        if (!exists(f.check, map.Text(f.id))) failed.push_back(&f);
        break;
    }
  }
  return failed;
}

}  // namespace sb::cad::dxf
