// Writing: every record of the source in file order, each one as it was read
// unless its object changed; new objects at the end of their table, block or
// section; erased objects left out. A changed record is patched through the
// attribute table: only values that differ from what the record itself says
// are replaced, so a record whose object was opened for write but not really
// changed is still written byte for byte.
//
// Where things go:
// - new layers, text styles and block records at the end of their table;
// - new block definitions (BLOCK, their entities, ENDBLK) at the end of the
//   BLOCKS section, which is made when the file has none; so is an ENTITIES
//   section for new entities of the spaces, a TABLES section with a LAYER
//   table for new layers, and a HEADER for new header variables;
// - new entities, and entities moved to another block, at the end of their
//   owner: model space and the current paper space in ENTITIES, other
//   blocks before their ENDBLK. A moved entity is written from its own
//   record (all it holds that the database does not model stays) with its
//   owner and space changed, and with what it owns (attributes, vertices);
// - other objects moved to another owner stay where they stood with their
//   owner changed (the OBJECTS section has no order that means anything);
// - new attributes of a reference before its SEQEND (made when it had none).
// Renamed layers, blocks and styles: every entity record goes through its
// object then, which names them by id. An entity or object made in the
// program that the database holds only by its class name (AcDbOpaqueEntity,
// AcDbOpaqueObject) has nothing to write and is left out; so are new layouts,
// which belong to the layout dictionary the database does not model.
#include "writer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "base/text.h"
#include "cad/dxf/class_table.h"
#include "cad/dxf/number_format.h"
#include "cad/dxf/tag_writer.h"
#include "cad/dxf/values.h"
#include "output.h"
#include "raw_names.h"

namespace sb::cad::dxf {

namespace {

// A list of tags for a record made from scratch.
struct NewRecord {
  std::vector<std::pair<int, std::string>> tags;
  void Add(int code, std::string value) { tags.emplace_back(code, std::move(value)); }
};

class Writer {
 public:
  Writer(AcDbDatabase& db, DrawingSource& src, const TextSink& sink) : db_(db), src_(src), out_(sink) {}

  DxfStatus Run() {
    changed_ = db_.isDirty();  // before Collect reserves handles, which moves the seed
    if (DxfStatus s = Collect(); !s) return s;
    emitted_.new_index.assign(src_.structure.records.size(), WrittenRecords::kLeftOut);
    with_handles_ = src_.handle_less && changed_;
    const auto& records = src_.structure.records;
    for (std::size_t i = 0; i < records.size(); ++i)
      if (records[i].kind == RecordKind::kSectionEnd && records[i].section == SectionKind::kHeader) header_end_ = i;
    PlanLayerTable();
    for (std::size_t i = 0; i < records.size(); ++i) {
      section_ = records[i].section;
      WriteRecord(i);
      if (non_finite_) return NonFiniteError(i);
      if (out_.Full()) {
        out_.Flush();
        if (DxfStatus s = out_.status(); !s) return s;
      }
    }
    return out_.Finish();
  }

  WrittenRecords emitted_;

 private:
  // ---- numbers ----

  // Every number goes out through these: "inf" or "nan" in a file makes a
  // drawing no program reads back, so the first one stops the save.
  std::string Number(double value) {
    if (!std::isfinite(value)) non_finite_ = value;
    return FormatDouble(value);
  }
  std::string Degrees(double radians) {
    if (!std::isfinite(radians)) non_finite_ = radians;
    return FormatRadiansAsDegrees(radians);
  }
  DxfError NonFiniteError(std::size_t record) const {
    const AcDbObject* obj = record < slot_obj_.size() ? slot_obj_[record] : nullptr;
    std::string what = obj ? "the object with handle " + obj->objectId().handle().asciiText()
                           : "record " + std::to_string(record + 1) + " of the drawing";
    return DxfError{0, what + " holds a number that is not finite (" + FormatDouble(*non_finite_) +
                           "), which no drawing file can hold; nothing was saved"};
  }

  // ---- collecting the objects behind the records ----

  DxfStatus Collect() {
    const auto& records = src_.structure.records;
    slot_obj_.assign(records.size(), nullptr);
    slot_role_.assign(records.size(), Role::kNone);
    // Opening each object for read refuses a save while one is open for
    // write (half changed); nothing can open one while the save runs, so
    // each is closed again at once (a list of them all would cost a pointer
    // per object).
    std::uint64_t handles_needed = 0;  // SEQEND, BLOCK and ENDBLK records to make
    for (const AcDbObjectId& id : db_.objectIds()) {
      AcDbObject* obj = nullptr;
      Acad::ErrorStatus es = acdbOpenAcDbObject(obj, id, AcDb::kForRead, true);
      if (es != Acad::eOk)
        return DxfError{0, "object " + id.handle().asciiText() +
                               " cannot be read while saving (" + sb::ToUtf8(acadErrorStatusText(es)) +
                               "); close it first"};
      (void)obj->close();
      if (auto* block = AcDbBlockTableRecord::cast(obj); block && !block->isErased() && !IsFromFile(*block))
        handles_needed += 2;
      if (!IsFromFile(*obj)) {
        if (obj->isErased()) continue;  // made and erased again: nothing to write
        if (AcDbAttribute::cast(obj)) {  // written with its reference
          gaining_.insert(obj->ownerId());
          continue;
        }
        if (AcDbEntity::cast(obj))
          arrivals_.insert(obj->ownerId());
        else if (auto* layer = AcDbLayerTableRecord::cast(obj))
          new_layers_.push_back(layer);
        else if (auto* style = AcDbTextStyleTableRecord::cast(obj))
          new_styles_.push_back(style);
        else if (auto* block = AcDbBlockTableRecord::cast(obj))
          new_blocks_.push_back(block);
        continue;
      }
      if (Relocated(*obj)) {
        arrivals_.insert(obj->ownerId());
        any_relocated_ = true;
      }
      if (RenamedSinceRead(*obj)) renamed_ = true;

      auto put = [&](std::uint32_t index, Role role) {
        if (index != ObjectSource::kNone && index < slot_obj_.size()) {
          slot_obj_[index] = obj;
          slot_role_[index] = role;
        }
      };
      ObjectSource s = SourceOf(*obj);
      Role main = AcDbBlockTableRecord::cast(obj) ? Role::kEntry : Role::kMain;
      put(s.record, main);
      if (s.record != ObjectSource::kNone)
        for (std::uint32_t k = s.record + 1; k <= s.last && k < slot_obj_.size(); ++k) put(k, Role::kInner);
      put(s.tail, Role::kTail);
      if (main == Role::kEntry)
        if (const BlockSource* b = BlockSourceOf(*obj)) {
          put(b->block_begin, Role::kBlockBegin);
          put(b->block_end, Role::kBlockEnd);
        }
    }
    // A reference that gains attributes and had none gets a SEQEND.
    for (const AcDbObjectId& id : gaining_) {
      auto* ref = AcDbBlockReference::cast(Find(id));
      if (ref && !ref->isErased() && SourceOf(*ref).tail == ObjectSource::kNone) ++handles_needed;
    }
    ReserveHandles(handles_needed);
    return DxfStatus::Ok();
  }

  // A layer, text style or block renamed since it was read: the entities
  // that name it by its old name are then all written through their
  // objects, which know it by id.
  bool RenamedSinceRead(const AcDbObject& obj) const {
    auto* rec = AcDbSymbolTableRecord::cast(&obj);
    if (!rec || !rec->isModified() || !IsFromFile(obj)) return false;
    std::uint32_t index = SourceOf(obj).record;
    const char* type = "LAYER";
    if (AcDbTextStyleTableRecord::cast(&obj)) type = "STYLE";
    if (AcDbBlockTableRecord::cast(&obj)) {
      type = "BLOCK";
      if (const BlockSource* b = BlockSourceOf(obj)) index = b->block_begin;
      if (obj.objectId() == db_.modelSpaceId() || obj.objectId() == db_.paperSpaceId()) return false;
    } else if (!AcDbLayerTableRecord::cast(&obj) && !AcDbTextStyleTableRecord::cast(&obj)) {
      return false;
    }
    if (index >= src_.structure.records.size()) return false;
    std::vector<Tag> tags = RecordTags(src_.text, src_.structure.records[index]);
    FieldMap map(*FindClass(type), tags);
    return src_.codec.Decode(map.Text(FieldId::kName)) != rec->name();
  }

  // ---- output ----

  TagStyle Style() const { return src_.style; }
  std::string_view Type(const Record& r) const { return r.type(src_.text); }

  void Raw(std::size_t i) {
    const Record& r = src_.structure.records[i];
    if ((with_handles_ && src_.assigned[i] != 0 && !r.has_handle) || Renumbered(i)) {
      RecordPatch patch(src_.text, RecordTags(src_.text, r), Style());
      StateHandle(patch, i);
      patch.AppendTo(Line());
      return Mark(i);
    }
    if (line_end_owed_) Line();
    out_.Slice(std::string_view(src_.text).substr(r.begin, r.end - r.begin));  // implied records have no text
    // A file's last line may lack its line ending: anything written after
    // it (what the drawing gained) starts a line of its own.
    if (r.end == src_.text.size() && r.end > r.begin && src_.text.back() != '\n') line_end_owed_ = true;
    Mark(i);
  }

  // The output, with the line ending the file's last line lacked when
  // anything follows it.
  std::string& Line() {
    std::string& text = out_.Text();
    if (line_end_owed_) {
      text += src_.style.crlf ? "\r\n" : "\n";
      line_end_owed_ = false;
    }
    return text;
  }

  bool Renumbered(std::size_t i) const {
    return std::binary_search(src_.renumbered.begin(), src_.renumbered.end(), static_cast<std::uint32_t>(i));
  }

  // The handle a record is written with: the one given at load to a file
  // without handles, once it is written with them, and the new one of an
  // object the reader renumbered (see DrawingSource::renumbered).
  void StateHandle(RecordPatch& patch, std::size_t i) {
    const Record& r = src_.structure.records[i];
    if (patch.tags().empty()) return;  // no record to state it in
    if (with_handles_ && !r.has_handle && src_.assigned[i] != 0) {
      patch.Insert(1, 5, Hex(src_.assigned[i]));
      return;
    }
    const AcDbObject* obj = slot_obj_[i];
    if (!obj || !Renumbered(i)) return;
    const std::string now = HandleOf(*obj);
    // In place of the handle the record states (one that is no number
    // included), or as the record's first group when it states none.
    const int code = Type(r) == "DIMSTYLE" ? 105 : 5;
    const std::vector<Tag>& tags = patch.tags();
    for (std::size_t k = 1; k < tags.size(); ++k)
      if (tags[k].code == code) return patch.SetValue(static_cast<int>(k), now);
    patch.Insert(1, code, now);
  }

  // Notes where the record just written came from. Only that is kept: the
  // records of the new text are found again by grouping it (see Rebase), so
  // a save holds one number per record beside the drawing.
  void Mark(std::size_t i) { emitted_.new_index[i] = emitted_.count++; }

  void MarkNew(AcDbObject* obj, Role role) {
    emitted_.added.push_back({obj, role, emitted_.count++});
  }

  void WriteRecord(std::size_t i) {
    const Record& r = src_.structure.records[i];
    if (r.kind == RecordKind::kTableEnd) {
      const AcDbObject* table = slot_obj_[LastTableStart(i)];
      AcDbObjectId id = table ? table->objectId() : AcDbObjectId();
      if (!id.isNull() && id == db_.layerTableId()) EmitNewLayers();
      if (!id.isNull() && id == db_.textStyleTableId()) EmitNewStyles();
      if (!id.isNull() && id == db_.blockTableId()) EmitNewBlockRecords();
    }
    // A file without a header gets one for what the save adds to it, and one
    // without a layer table the table for new layers, where a CAD host
    // writes them.
    bool section_or_end = r.kind == RecordKind::kSectionStart || r.kind == RecordKind::kEof;
    if (header_end_ == kNoRecord && section_or_end && !made_header_) {
      made_header_ = true;
      EmitMadeHeader();
    }
    if (r.kind == RecordKind::kSectionStart && r.section == SectionKind::kTables) saw_tables_ = true;
    if (make_layer_table_ && r.section == SectionKind::kTables &&
        ((r.kind == RecordKind::kTableStart && FollowsLayerTable(dxf::RecordName(src_.text, r))) ||
         r.kind == RecordKind::kSectionEnd))
      EmitLayerTable();
    if (make_layer_table_ && !saw_tables_ &&
        ((r.kind == RecordKind::kSectionStart && r.section != SectionKind::kHeader &&
          r.section != SectionKind::kClasses) ||
         r.kind == RecordKind::kEof)) {
      EmitTags({{0, "SECTION"}, {2, "TABLES"}});
      EmitLayerTable();
      EmitTags({{0, "ENDSEC"}});
    }
    if (r.kind == RecordKind::kSectionStart && r.section == SectionKind::kBlocks) saw_blocks_ = true;
    if (r.kind == RecordKind::kSectionEnd && r.section == SectionKind::kBlocks) EmitNewBlocks();
    // A file without a BLOCKS section gets one for new blocks, and one
    // without an ENTITIES section one for new entities of the spaces, before
    // the sections that follow them (or the end).
    auto before = [&](std::initializer_list<SectionKind> later) {
      if (r.kind == RecordKind::kEof) return true;
      return r.kind == RecordKind::kSectionStart && std::find(later.begin(), later.end(), r.section) != later.end();
    };
    if (!saw_blocks_ && !new_blocks_.empty() &&
        before({SectionKind::kEntities, SectionKind::kObjects, SectionKind::kOther})) {
      saw_blocks_ = true;
      EmitTags({{0, "SECTION"}, {2, "BLOCKS"}});
      EmitNewBlocks();
      EmitTags({{0, "ENDSEC"}});
    }
    if (r.kind == RecordKind::kSectionStart && r.section == SectionKind::kEntities) saw_entities_ = true;
    if (!saw_entities_ && (arrivals_.count(db_.modelSpaceId()) || arrivals_.count(db_.paperSpaceId())) &&
        before({SectionKind::kObjects, SectionKind::kOther})) {
      saw_entities_ = true;
      EmitTags({{0, "SECTION"}, {2, "ENTITIES"}});
      EmitArrivalsOf(db_.modelSpaceId());
      EmitArrivalsOf(db_.paperSpaceId());
      EmitTags({{0, "ENDSEC"}});
    }
    if (r.kind == RecordKind::kSectionEnd && r.section == SectionKind::kEntities) {
      EmitArrivalsOf(db_.modelSpaceId());
      EmitArrivalsOf(db_.paperSpaceId());
    }
    // Variables after the header's first end (some writers put them
    // there) are the header's too: what the save adds goes after the last.
    if (i == header_end_) EmitHeaderAdditions();
    struct {
      AcDbObject* obj;
      Role role;
    } s{slot_obj_[i], slot_role_[i]};
    // New entities of model space and of the current paper space go to the
    // ENTITIES section, those of other blocks before their ENDBLK.
    if (r.kind == RecordKind::kBlockEnd && s.obj && !s.obj->isErased() && s.obj->objectId() != db_.modelSpaceId() &&
        s.obj->objectId() != db_.paperSpaceId())
      EmitArrivalsOf(s.obj->objectId());
    if (r.kind == RecordKind::kHeaderVar) return WriteHeaderVar(i);
    if (!s.obj) return Raw(i);
    if (s.obj->isErased()) return;  // left out, with everything it owns
    if (any_relocated_ && WrittenElsewhere(*s.obj)) return;  // written where its owner is now
    WriteOwned(i);
  }

  // A record of an object, in place or where the object moved to.
  void WriteOwned(std::size_t i) {
    struct {
      AcDbObject* obj;
      Role role;
    } s{slot_obj_[i], slot_role_[i]};
    if (s.obj->isErased()) return;
    switch (s.role) {
      case Role::kMain: {
        auto* ref = AcDbBlockReference::cast(s.obj);
        // A reference that gains its first attributes needs its 66 group.
        bool gains = ref && SourceOf(*ref).tail == ObjectSource::kNone && HasNewAttributes(*ref);
        if (s.obj->isModified() || with_handles_ || gains || Moving(*s.obj) || (renamed_ && AcDbEntity::cast(s.obj)))
          Patch(i, s.obj);
        else
          Raw(i);
        if (gains) {
          EmitNewAttributes(*ref);
          EmitSeqend(*ref);
        }
        return;
      }
      case Role::kTail:
        if (auto* ref = AcDbBlockReference::cast(s.obj)) EmitNewAttributes(*ref);
        return Moving(*s.obj) ? PatchSpace(i, *s.obj) : Raw(i);
      case Role::kEntry:
      case Role::kBlockBegin:
        if (auto* block = AcDbBlockTableRecord::cast(s.obj); block && (block->isModified() || with_handles_))
          return PatchBlock(i, *block, s.role);
        return Raw(i);
      default:
        return Moving(*s.obj) ? PatchSpace(i, *s.obj) : Raw(i);
    }
  }

  // ---- objects that moved ----

  // An entity read from the file whose owner changed since: it is written
  // where its owner is now, not where it stood.
  bool Relocated(const AcDbObject& obj) const {
    return obj.isOwnerChanged() && IsFromFile(obj) && AcDbEntity::cast(&obj) && !AcDbAttribute::cast(&obj);
  }
  bool WrittenElsewhere(const AcDbObject& obj) {
    if (Relocated(obj)) return true;
    const AcDbObject* ref = AcDbAttribute::cast(&obj) ? Find(obj.ownerId()) : nullptr;
    return ref && Relocated(*ref);
  }

  // Being written at its new owner (a relocated entity, or what it owns).
  bool Moving(const AcDbObject& obj) const { return moving_ == &obj || (moving_ && obj.ownerId() == moving_->objectId()); }

  // Writes a relocated entity from its records: its own, those written with
  // it, and for a reference its attributes and SEQEND.
  void WriteRelocated(AcDbEntity& ent) {
    ObjectSource s = SourceOf(ent);
    moving_ = &ent;
    std::uint32_t end = s.last;
    if (AcDbBlockReference::cast(&ent) && s.tail != ObjectSource::kNone) end = s.tail;
    for (std::uint32_t k = s.record; k <= end && k < slot_obj_.size(); ++k)
      if (slot_obj_[k]) WriteOwned(k);
    moving_ = nullptr;
  }

  std::size_t LastTableStart(std::size_t end) const {
    const auto& records = src_.structure.records;
    std::size_t k = end;
    while (k > 0 && records[k].kind != RecordKind::kTableStart) --k;
    return k;
  }

  // Layers made since the load, at the end of the layer table.
  void EmitNewLayers() {
    for (AcDbLayerTableRecord* layer : new_layers_) {
      if (layer->isErased()) continue;
      NewRecord rec;
      rec.Add(0, "LAYER");
      rec.Add(5, HandleOf(*layer));
      if (!src_.r12) {
        rec.Add(330, Hex(layer->ownerId().handle().value()));
        rec.Add(100, "AcDbSymbolTableRecord");
        rec.Add(100, "AcDbLayerTableRecord");
      }
      rec.Add(2, src_.codec.Encode(layer->name()));
      int flags = (layer->isFrozen() ? 1 : 0) | (layer->isLocked() ? 4 : 0);
      rec.Add(70, FormatInt(flags));
      rec.Add(62, FormatInt(layer->isOff() ? -layer->colorIndex() : layer->colorIndex()));
      rec.Add(6, "CONTINUOUS");
      Put(rec, layer, Role::kMain);
    }
    new_layers_.clear();
  }

  // ---- a layer table for a file without one ----

  // The table is made when new layers need it; the layer "0" the reader
  // implied for the file's entities goes first among them. Without new
  // layers neither is written: the file stays as it came.
  void PlanLayerTable() {
    AcDbObject* table = Find(db_.layerTableId());
    AcDbObjectId zero = src_.implied_layer_zero;
    auto implied = [&zero](const AcDbLayerTableRecord* l) { return l->objectId() == zero; };
    bool any_new = std::any_of(new_layers_.begin(), new_layers_.end(),
                               [&](const AcDbLayerTableRecord* l) { return !implied(l) && !l->isErased(); });
    make_layer_table_ = table && SourceOf(*table).record == ObjectSource::kNone && any_new;
    auto it = std::find_if(new_layers_.begin(), new_layers_.end(), implied);
    if (it == new_layers_.end()) return;
    AcDbLayerTableRecord* layer = *it;
    new_layers_.erase(it);
    if (any_new) new_layers_.insert(new_layers_.begin(), layer);
  }

  // The tables a CAD host writes after the layer table.
  static bool FollowsLayerTable(std::string_view name) {
    for (const char* later : {"STYLE", "VIEW", "UCS", "APPID", "DIMSTYLE", "BLOCK_RECORD"})
      if (name == later) return true;
    return false;
  }

  void EmitLayerTable() {
    make_layer_table_ = false;
    AcDbObject* table = Find(db_.layerTableId());
    if (!table) return;
    NewRecord head;
    head.Add(0, "TABLE");
    head.Add(2, "LAYER");
    if (!src_.r12) {
      head.Add(5, HandleOf(*table));
      head.Add(330, "0");
      head.Add(100, "AcDbSymbolTable");
    }
    std::size_t count = std::count_if(new_layers_.begin(), new_layers_.end(),
                                      [](const AcDbLayerTableRecord* l) { return !l->isErased(); });
    head.Add(70, FormatInt(static_cast<std::int64_t>(count)));
    Put(head, table, Role::kMain);
    EmitNewLayers();
    EmitTags({{0, "ENDTAB"}});
  }

  // ---- header ----

  std::uint64_t FinalSeed() const { return db_.handseed().value(); }

  void EmitHeaderAdditions() {
    if (changed_) EmitNewHeaderVars();
    if (with_handles_ && !saw_handling_) EmitHeaderVar("$HANDLING", 70, "1");
    if (with_handles_ && !saw_handseed_) EmitHeaderVar("$HANDSEED", 5, Hex(FinalSeed()));
  }

  // A header for a file without one, when the save has variables for it.
  void EmitMadeHeader() {
    std::size_t size = out_.Mark(), added = emitted_.added.size();
    std::uint32_t count = emitted_.count;
    EmitTags({{0, "SECTION"}, {2, "HEADER"}});
    EmitHeaderAdditions();
    if (emitted_.count == count + 1) {  // nothing to say: no header after all
      out_.Truncate(size);
      emitted_.added.resize(added);
      emitted_.count = count;
      return;
    }
    EmitTags({{0, "ENDSEC"}});
  }

  void EmitHeaderVar(const char* name, int code, const std::string& value) {
    AppendTag(Line(), Style(), 9, name);
    AppendTag(Line(), Style(), code, value);
    MarkNew(nullptr, Role::kNone);
  }

  void WriteHeaderVar(std::size_t i) {
    const Record& r = src_.structure.records[i];
    if (Type(r) == "$HANDLING") saw_handling_ = true;
    if (Type(r) == "$HANDSEED") saw_handseed_ = true;
    if (changed_) header_seen_.emplace(Type(r));
    if (!changed_) return Raw(i);
    std::vector<Tag> tags = RecordTags(src_.text, r);
    RecordPatch patch(src_.text, tags, Style());
    if (Type(r) == "$HANDSEED" && tags.size() >= 2 && tags[1].code == 5) {
      // The seed the file states is kept unless objects took handles past it.
      auto stated = ParseHandle(tags[1].value).value_or(0);
      if (FinalSeed() > stated) patch.SetValue(1, Hex(FinalSeed()));
    } else if (Type(r) == "$HANDSEED") {
      // A seed stated with another group code is kept as the file has it:
      // a handle in its place would not read.
    } else if (Type(r) == "$HANDLING" && with_handles_ && tags.size() >= 2) {
      patch.SetValue(1, "1");
    } else if (Type(r).size() > 1) {
      PatchHeaderValue(r, tags, patch);
    }
    patch.AppendTo(Line());
    Mark(i);
  }

  // Variables set through the database that the file does not state, at
  // the end of its header: with the group code the format gives them, or
  // the code of their kind of value.
  void EmitNewHeaderVars() {
    static constexpr std::pair<std::string_view, int> kCodes[] = {
        {"CLAYER", 8}, {"CELTYPE", 6}, {"TEXTSTYLE", 7}, {"DIMSTYLE", 2}, {"ANGBASE", 50}, {"MENU", 1}};
    for (const std::wstring& key : db_.headerVariableNames()) {
      std::string name = "$" + sb::ToUtf8(key);
      if (key == L"HANDSEED" || key == L"HANDLING" || header_seen_.count(name) ||
          !db_.isHeaderVariableModified(key.c_str()))
        continue;
      AcDbHeaderValue v;
      if (db_.getHeaderVariable(key.c_str(), v) != Acad::eOk) continue;
      int code = 0;
      for (auto [k, c] : kCodes)
        if (name.substr(1) == k) code = c;
      if (auto* i = std::get_if<std::int64_t>(&v)) {
        AppendTag(Line(), Style(), 9, name);
        AppendTag(Line(), Style(), code ? code : 70, FormatInt(*i));
      } else if (auto* d = std::get_if<double>(&v)) {
        AppendTag(Line(), Style(), 9, name);
        AppendTag(Line(), Style(), code ? code : 40, key == L"ANGBASE" ? Degrees(*d) : Number(*d));
      } else if (auto* t = std::get_if<std::wstring>(&v)) {
        AppendTag(Line(), Style(), 9, name);
        AppendTag(Line(), Style(), code ? code : 1, src_.codec.Encode(*t));
      } else if (auto* h = std::get_if<AcDbHandle>(&v)) {
        AppendTag(Line(), Style(), 9, name);
        AppendTag(Line(), Style(), code ? code : 5, Hex(h->value()));
      } else if (auto* p = std::get_if<AcGePoint3d>(&v)) {
        AppendTag(Line(), Style(), 9, name);
        AppendTag(Line(), Style(), 10, Number(p->x));
        AppendTag(Line(), Style(), 20, Number(p->y));
        AppendTag(Line(), Style(), 30, Number(p->z));
      } else {
        continue;
      }
      MarkNew(nullptr, Role::kNone);
    }
  }

  // A header variable set through the database since the load is written
  // with its new value (units and the like, as commands change them).
  void PatchHeaderValue(const Record& r, const std::vector<Tag>& tags, RecordPatch& patch) {
    std::wstring name = sb::FromUtf8(Type(r));
    if (!db_.isHeaderVariableModified(name.c_str()) || tags.size() < 2) return;
    AcDbHeaderValue v;
    if (db_.getHeaderVariable(name.c_str(), v) != Acad::eOk) return;
    // A value that does not fit the group code the file gives the variable
    // (a file that writes it oddly) is left as the file has it: it would not
    // read.
    auto set = [&](std::size_t k, std::string value) {
      if (ValueFitsCode(tags[k].code, value)) patch.SetValue(static_cast<int>(k), std::move(value));
    };
    if (auto* i = std::get_if<std::int64_t>(&v)) {
      set(1, FormatInt(*i));
    } else if (auto* d = std::get_if<double>(&v)) {
      set(1, Type(r) == "$ANGBASE" ? Degrees(*d) : Number(*d));
    } else if (auto* s = std::get_if<std::wstring>(&v)) {
      set(1, src_.codec.Encode(*s));
    } else if (auto* h = std::get_if<AcDbHandle>(&v)) {
      set(1, Hex(h->value()));
    } else if (auto* p = std::get_if<AcGePoint3d>(&v)) {
      double xyz[3] = {p->x, p->y, p->z};
      for (std::size_t k = 1; k < tags.size() && k <= 3; ++k) {
        double old = tags[k].AsDouble();
        if (old != xyz[k - 1]) set(k, Number(xyz[k - 1]));
      }
    }
  }

  // ---- changed records ----

  void Patch(std::size_t i, AcDbObject* obj) {
    const Record& r = src_.structure.records[i];
    // The tags go into the patch and come back after it: one list for all
    // the records a save patches.
    RecordTags(src_.text, r, spare_tags_);
    RecordPatch patch(src_.text, std::move(spare_tags_), Style());
    const std::vector<Tag>& tags = patch.tags();
    StateHandle(patch, i);
    if (auto* layer = AcDbLayerTableRecord::cast(obj)) {
      PatchLayerRecord(*layer, tags, patch);
    } else if (auto* style = AcDbTextStyleTableRecord::cast(obj)) {
      FieldMap map(*FindClass("STYLE"), tags);
      PatchName(*style, map, patch);
    } else if (auto* layout = AcDbLayout::cast(obj)) {
      PatchLayout(*layout, tags, patch);
    } else if (auto* ref = AcDbBlockReference::cast(obj)) {
      PatchInsert(*ref, tags, patch);
    } else if (auto* att = AcDbAttribute::cast(obj)) {
      PatchText(*att, *FindClass("ATTRIB"), tags, patch);
    } else if (auto* def = AcDbAttributeDefinition::cast(obj)) {
      PatchText(*def, *FindClass("ATTDEF"), tags, patch);
    } else if (auto* ent = AcDbEntity::cast(obj)) {
      FieldMap map(AnyEntityClass(), tags);
      PatchLayer(*ent, map, patch);
    }
    if (obj->isOwnerChanged() || Moving(*obj)) PatchOwner(*obj, tags, patch);
    if (auto* ent = AcDbEntity::cast(obj); ent && Moving(*obj)) {
      FieldMap map(AnyEntityClass(), tags);
      PatchPaperSpace(*ent, map, patch);
    }
    patch.AppendTo(Line());
    spare_tags_ = std::move(patch).TakeTags();
    Mark(i);
  }

  // ---- changed table records and layouts ----

  void PatchName(const AcDbSymbolTableRecord& rec, const FieldMap& map, RecordPatch& patch) {
    if (src_.codec.Decode(map.Text(FieldId::kName)) != rec.name())
      Set(patch, map, FieldId::kName, src_.codec.Encode(rec.name()));
  }

  void PatchLayerRecord(const AcDbLayerTableRecord& layer, const std::vector<Tag>& tags, RecordPatch& patch) {
    FieldMap map(*FindClass("LAYER"), tags);
    PatchName(layer, map, patch);
    std::int64_t was = map.Int(FieldId::kFlags);
    std::int64_t now = (was & ~std::int64_t{5}) | (layer.isFrozen() ? 1 : 0) | (layer.isLocked() ? 4 : 0);
    if (now != was) Set(patch, map, FieldId::kFlags, FormatInt(now));
    std::int64_t color = layer.isOff() ? -layer.colorIndex() : layer.colorIndex();
    if (color != map.Int(FieldId::kColor)) Set(patch, map, FieldId::kColor, FormatInt(color));
  }

  void PatchLayout(const AcDbLayout& layout, const std::vector<Tag>& tags, RecordPatch& patch) {
    FieldMap map(*FindClass("LAYOUT"), tags);
    if (src_.codec.Decode(map.Text(FieldId::kLayoutName)) != layout.layoutName())
      Set(patch, map, FieldId::kLayoutName, src_.codec.Encode(layout.layoutName()));
    if (map.Int(FieldId::kTabOrder) != layout.getTabOrder())
      Set(patch, map, FieldId::kTabOrder, FormatInt(layout.getTabOrder()));
    AcDbObjectId block = layout.getBlockTableRecordId();
    if (!block.isNull() && map.Handle(FieldId::kLayoutBlockRecord) != block.handle().value())
      Set(patch, map, FieldId::kLayoutBlockRecord, Hex(block.handle().value()));
  }

  // A block record's BLOCK_RECORD entry (its name) or its BLOCK (name, flags,
  // base point, path).
  void PatchBlock(std::size_t i, const AcDbBlockTableRecord& block, Role role) {
    const Record& r = src_.structure.records[i];
    std::vector<Tag> tags = RecordTags(src_.text, r);
    RecordPatch patch(src_.text, tags, Style());
    StateHandle(patch, i);
    // The spaces keep the names their file gives them ($MODEL_SPACE in R12).
    bool space = block.objectId() == db_.modelSpaceId() || block.objectId() == db_.paperSpaceId();
    if (role == Role::kEntry) {
      FieldMap map(*FindClass("BLOCK_RECORD"), tags);
      if (!space) PatchName(block, map, patch);
    } else {
      FieldMap map(*FindClass("BLOCK"), tags);
      if (!space && src_.codec.Decode(map.Text(FieldId::kName)) != block.name()) {
        std::string name = src_.codec.Encode(block.name());
        Set(patch, map, FieldId::kName, name);
        for (std::size_t k = 1; k < tags.size(); ++k)  // the name again, as group 3
          if (tags[k].code == 3) patch.SetValue(static_cast<int>(k), name);
      }
      std::int64_t was = map.Int(FieldId::kFlags);
      std::int64_t now = (was & ~std::int64_t{1 | 4 | 8 | 16}) | (BlockFlags(block) & (1 | 4 | 8 | 16));
      if (now != was) Set(patch, map, FieldId::kFlags, FormatInt(now));
      AcGePoint3d o = block.origin();
      SetDouble(patch, map, FieldId::kBaseX, map.Double(FieldId::kBaseX), o.x);
      SetDouble(patch, map, FieldId::kBaseY, map.Double(FieldId::kBaseY), o.y);
      SetDouble(patch, map, FieldId::kBaseZ, map.Double(FieldId::kBaseZ), o.z);
      const ACHAR* path = nullptr;
      (void)block.pathName(path);
      std::wstring now_path = path ? path : L"";
      if (src_.codec.Decode(map.Text(FieldId::kXrefPath)) != now_path)
        Set(patch, map, FieldId::kXrefPath, src_.codec.Encode(now_path));
    }
    patch.AppendTo(Line());
    Mark(i);
  }

  // The owner the record states, as the object's owner is now (added after
  // the handle where the record states none).
  void PatchOwner(const AcDbObject& obj, const std::vector<Tag>& tags, RecordPatch& patch) {
    if (src_.r12 || obj.ownerId().isNull() || AcDbAttribute::cast(&obj)) return;
    std::string owner = Hex(obj.ownerId().handle().value());
    int at = StatedOwnerTag(tags);
    if (at >= 0) return patch.SetValue(at, owner);
    for (std::size_t k = 1; k < tags.size(); ++k)
      if (tags[k].code == 5 || tags[k].code == 105) return patch.Insert(static_cast<int>(k + 1), 330, owner);
    patch.Insert(1, 330, owner);
  }

  // The space flag (67) of an entity written at its new owner.
  void PatchPaperSpace(const AcDbEntity& ent, const FieldMap& map, RecordPatch& patch) {
    bool paper = InPaperSpace(ent);
    if ((map.Int(FieldId::kPaperSpace) == 1) == paper) return;
    if (paper || map.Has(FieldId::kPaperSpace)) Set(patch, map, FieldId::kPaperSpace, paper ? "1" : "0");
  }

  // A record written with a moving entity (its SEQEND, a vertex): only its
  // space changes.
  void PatchSpace(std::size_t i, const AcDbObject& obj) {
    const Record& r = src_.structure.records[i];
    RecordTags(src_.text, r, spare_tags_);
    RecordPatch patch(src_.text, std::move(spare_tags_), Style());
    const std::vector<Tag>& tags = patch.tags();
    StateHandle(patch, i);
    if (const auto* ent = AcDbEntity::cast(&obj)) {
      FieldMap map(AnyEntityClass(), tags);
      PatchPaperSpace(*ent, map, patch);
    }
    patch.AppendTo(Line());
    spare_tags_ = std::move(patch).TakeTags();
    Mark(i);
  }

  void Set(RecordPatch& patch, const FieldMap& map, FieldId id, std::string value) {
    const FieldSpec* f = map.Spec(id);
    if (!f) return;
    if (map.Has(id))
      patch.SetValue(map.IndexOf(id), std::move(value));
    else
      patch.Insert(map.InsertionPoint(id), f->code, std::move(value));
  }

  void SetDouble(RecordPatch& patch, const FieldMap& map, FieldId id, double was, double now) {
    if (was != now) Set(patch, map, id, Number(now));
  }

  void SetAngle(RecordPatch& patch, const FieldMap& map, FieldId id, double was, double now) {
    if (was != now) Set(patch, map, id, Degrees(now));
  }

  void SetPoint(RecordPatch& patch, const FieldMap& map, FieldId x, AcGePoint3d was, AcGePoint3d now,
                const AcGeVector3d& was_normal, const AcGeVector3d& now_normal, bool all = false) {
    AcGePoint3d a = WcsToOcs(was, was_normal), b = WcsToOcs(now, now_normal);
    if (a.x == b.x && a.y == b.y && a.z == b.z && !all) return;
    FieldId ids[3] = {x, static_cast<FieldId>(static_cast<int>(x) + 1), static_cast<FieldId>(static_cast<int>(x) + 2)};
    double av[3] = {a.x, a.y, a.z}, bv[3] = {b.x, b.y, b.z};
    for (int k = 0; k < 3; ++k)
      if (av[k] != bv[k] || (all && !map.Has(ids[k]))) Set(patch, map, ids[k], Number(bv[k]));
  }

  void SetNormal(RecordPatch& patch, const FieldMap& map, const AcGeVector3d& was, const AcGeVector3d& now) {
    SetDouble(patch, map, FieldId::kNormalX, was.x, now.x);
    SetDouble(patch, map, FieldId::kNormalY, was.y, now.y);
    SetDouble(patch, map, FieldId::kNormalZ, was.z, now.z);
  }

  void PatchLayer(const AcDbEntity& ent, const FieldMap& map, RecordPatch& patch) {
    AcDbObjectId was = LayerNamed(map.Text(FieldId::kLayer));
    AcDbObjectId now = ent.layerId();
    if (now.isNull() || now == was) return;
    Set(patch, map, FieldId::kLayer, src_.codec.Encode(RecordName(now)));
  }

  // The layer and style a record names as the file writes it (nothing
  // makes or renames records while the drawing is written).
  AcDbObjectId LayerNamed(std::string_view raw) { return Named(layers_, db_.layerTableId(), raw); }
  AcDbObjectId StyleNamed(std::string_view raw) { return Named(styles_, db_.textStyleTableId(), raw); }

  AcDbObjectId Named(RawNameCache& cache, AcDbObjectId table_id, std::string_view raw) {
    auto it = cache.find(raw);
    if (it != cache.end()) return it->second;
    AcDbObjectId id;
    AcDbSymbolTable* table = nullptr;
    if (acdbOpenObject(table, table_id, AcDb::kForRead) == Acad::eOk) {
      (void)table->getAt(src_.codec.Decode(raw).c_str(), id);
      (void)table->close();
    }
    cache.emplace(std::string(raw), id);
    return id;
  }

  AcDbObjectId BlockNamed(const std::wstring& name) {
    AcDbObjectId id;
    AcDbBlockTable* table = nullptr;
    if (db_.getBlockTable(table, AcDb::kForRead) == Acad::eOk) {
      (void)table->getAt(name.c_str(), id);
      (void)table->close();
    }
    return id;
  }

  std::wstring RecordName(AcDbObjectId id) {
    AcDbSymbolTableRecord* rec = nullptr;
    std::wstring name;
    if (acdbOpenObject(rec, id, AcDb::kForRead, true) == Acad::eOk) {
      name = rec->name();
      (void)rec->close();
    }
    return name;
  }

  void PatchInsert(const AcDbBlockReference& ref, const std::vector<Tag>& tags, RecordPatch& patch) {
    FieldMap map(*FindClass("INSERT"), tags);
    InsertValues was = ReadInsert(map, src_.codec);
    PatchLayer(ref, map, patch);
    if (ref.blockTableRecord() != BlockNamed(was.block))
      Set(patch, map, FieldId::kBlockName, src_.codec.Encode(BlockName(ref.blockTableRecord())));
    SetNormal(patch, map, was.normal, ref.normal());
    SetPoint(patch, map, FieldId::kPosX, was.position, ref.position(), was.normal, ref.normal());
    SetDouble(patch, map, FieldId::kScaleX, was.scale.sx, ref.scaleFactors().sx);
    SetDouble(patch, map, FieldId::kScaleY, was.scale.sy, ref.scaleFactors().sy);
    SetDouble(patch, map, FieldId::kScaleZ, was.scale.sz, ref.scaleFactors().sz);
    SetAngle(patch, map, FieldId::kRotation, was.rotation, ref.rotation());
    if (auto* m = AcDbMInsertBlock::cast(&ref)) {
      if (m->columns() != was.columns) Set(patch, map, FieldId::kColumns, FormatInt(m->columns()));
      if (m->rows() != was.rows) Set(patch, map, FieldId::kRows, FormatInt(m->rows()));
      SetDouble(patch, map, FieldId::kColumnSpacing, was.column_spacing, m->columnSpacing());
      SetDouble(patch, map, FieldId::kRowSpacing, was.row_spacing, m->rowSpacing());
    }
    if (map.Int(FieldId::kAttribsFollow) != 1 && HasLiveAttributes(ref)) Set(patch, map, FieldId::kAttribsFollow, "1");
  }

  std::wstring BlockName(AcDbObjectId id) {
    std::wstring name = RecordName(id);
    // R12 files name the spaces with a dollar sign.
    if (src_.r12 && name == ACDB_MODEL_SPACE) return L"$MODEL_SPACE";
    if (src_.r12 && name == ACDB_PAPER_SPACE) return L"$PAPER_SPACE";
    return name;
  }

  template <typename T>
  void PatchText(const T& text, const ClassSpec& spec, const std::vector<Tag>& tags, RecordPatch& patch) {
    FieldMap map(spec, tags);
    TextValues was = ReadText(map, src_.codec);
    PatchLayer(text, map, patch);
    SetNormal(patch, map, was.normal, text.normal());
    SetPoint(patch, map, FieldId::kPosX, was.position, text.position(), was.normal, text.normal());
    SetPoint(patch, map, FieldId::kAlignX, was.alignment, text.alignmentPoint(), was.normal, text.normal(),
             /*all=*/true);
    SetDouble(patch, map, FieldId::kHeight, was.height, text.height());
    SetAngle(patch, map, FieldId::kRotation, was.rotation, text.rotation());
    SetDouble(patch, map, FieldId::kWidth, was.width, text.widthFactor());
    SetAngle(patch, map, FieldId::kOblique, was.oblique, text.oblique());
    // A mode the format does not define was read as the default (see the
    // binder): it stays in the file while the object keeps the default.
    int horizontal = was.horizontal >= AcDb::kTextLeft && was.horizontal <= AcDb::kTextFit ? was.horizontal : 0;
    int vertical = was.vertical >= AcDb::kTextBase && was.vertical <= AcDb::kTextTop ? was.vertical : 0;
    if (horizontal != text.horizontalMode()) Set(patch, map, FieldId::kHorzAlign, FormatInt(text.horizontalMode()));
    if (vertical != text.verticalMode()) Set(patch, map, FieldId::kVertAlign, FormatInt(text.verticalMode()));
    if (!text.textStyle().isNull() && text.textStyle() != StyleNamed(map.Text(FieldId::kStyle)))
      Set(patch, map, FieldId::kStyle, src_.codec.Encode(RecordName(text.textStyle())));
    if (was.mirror_x != text.isMirroredInX() || was.mirror_y != text.isMirroredInY()) {
      std::int64_t g = map.Int(FieldId::kGeneration) & ~6;
      g |= (text.isMirroredInX() ? 2 : 0) | (text.isMirroredInY() ? 4 : 0);
      Set(patch, map, FieldId::kGeneration, FormatInt(g));
    }
    std::wstring_view now = text.textStringConst();
    if (now != was.text) Set(patch, map, FieldId::kText, src_.codec.Encode(now));
    if (std::wstring_view(text.tagConst()) != was.tag) Set(patch, map, FieldId::kTag, src_.codec.Encode(text.tagConst()));
    int flags = (text.isInvisible() ? 1 : 0) | (text.isConstant() ? 2 : 0) | (text.isVerifiable() ? 4 : 0) |
                (text.isPreset() ? 8 : 0);
    if ((was.flags & 15) != flags) Set(patch, map, FieldId::kAttFlags, FormatInt((was.flags & ~15) | flags));
    if (was.field_length != text.fieldLength()) Set(patch, map, FieldId::kFieldLength, FormatInt(text.fieldLength()));
    if constexpr (std::is_same_v<T, AcDbAttributeDefinition>) {
      if (std::wstring_view(text.promptConst()) != was.prompt)
        Set(patch, map, FieldId::kPrompt, src_.codec.Encode(text.promptConst()));
    }
  }

  // ---- new objects ----

  bool HasLiveAttributes(const AcDbBlockReference& ref) const {
    for (const AcDbObjectId& id : ref.attributeIds())
      if (!id.isErased()) return true;
    return false;
  }

  // Attributes made since the load: collected up front, so that the
  // references of a large drawing are not searched one by one.
  bool HasNewAttributes(const AcDbBlockReference& ref) const { return gaining_.count(ref.objectId()) > 0; }

  AcDbObject* Find(AcDbObjectId id) const {
    // Every object is open for read during the write; look it up by opening
    // once more (a reader may join readers).
    AcDbObject* obj = nullptr;
    if (acdbOpenAcDbObject(obj, id, AcDb::kForRead, true) != Acad::eOk) return nullptr;
    (void)obj->close();
    return obj;
  }

  // The entities that come to an owner's end: new ones, and those moved
  // there, in the owner's order.
  void EmitArrivalsOf(AcDbObjectId owner) {
    if (owner.isNull() || !arrivals_.erase(owner)) return;
    AcDbBlockTableRecord* btr = nullptr;
    if (acdbOpenObject(btr, owner, AcDb::kForRead, true) != Acad::eOk) return;
    std::vector<AcDbObjectId> ids = btr->entityIds();
    (void)btr->close();
    for (const AcDbObjectId& id : ids) {
      auto* ent = AcDbEntity::cast(Find(id));
      if (!ent || ent->isErased()) continue;
      if (Relocated(*ent)) {
        WriteRelocated(*ent);
      } else if (!IsFromFile(*ent)) {
        if (auto* ref = AcDbBlockReference::cast(ent))
          EmitInsert(*ref);
        else if (auto* def = AcDbAttributeDefinition::cast(ent))
          EmitAttdef(*def);
        else if (auto* text = AcDbText::cast(ent); text && !AcDbAttribute::cast(ent))
          EmitText(*text);
        // An opaque entity made here has nothing but its class name.
      }
    }
  }

  std::string HandleOf(const AcDbObject& obj) const { return Hex(obj.handle().value()); }
  // Handles in the case the file writes its own.
  std::string Hex(std::uint64_t handle) const {
    std::string text = FormatHandle(handle);
    if (src_.style.lower_hex)
      for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  }

  bool InPaperSpace(const AcDbEntity& ent) {
    AcDbObjectId owner = ent.ownerId();
    if (auto* att = AcDbAttribute::cast(&ent)) {
      (void)att;
      AcDbObject* ref = Find(owner);
      if (ref) owner = ref->ownerId();
    }
    if (owner == db_.modelSpaceId() || owner.isNull()) return false;
    AcDbBlockTableRecord* btr = nullptr;
    bool paper = false;
    if (acdbOpenObject(btr, owner, AcDb::kForRead, true) == Acad::eOk) {
      paper = btr->isLayout();
      (void)btr->close();
    }
    return paper;
  }

  void Common(NewRecord& rec, const char* type, const AcDbEntity& ent, AcDbObjectId owner) {
    rec.Add(0, type);
    rec.Add(5, HandleOf(ent));
    if (!src_.r12) {
      rec.Add(330, Hex(owner.handle().value()));
      rec.Add(100, "AcDbEntity");
    }
    if (InPaperSpace(ent)) rec.Add(67, "1");
    std::wstring layer = ent.layerId().isNull() ? L"0" : RecordName(ent.layerId());
    rec.Add(8, src_.codec.Encode(layer));
  }

  void Put(const NewRecord& rec, AcDbObject* obj, Role role) {
    for (const auto& [code, value] : rec.tags) AppendTag(Line(), Style(), code, value);
    MarkNew(obj, role);
  }

  void AddPoint(NewRecord& rec, int code, const AcGePoint3d& wcs, const AcGeVector3d& normal) {
    AcGePoint3d p = WcsToOcs(wcs, normal);
    rec.Add(code, Number(p.x));
    rec.Add(code + 10, Number(p.y));
    rec.Add(code + 20, Number(p.z));
  }

  void AddNormal(NewRecord& rec, const AcGeVector3d& n) {
    if (n.x == 0 && n.y == 0 && n.z == 1) return;
    rec.Add(210, Number(n.x));
    rec.Add(220, Number(n.y));
    rec.Add(230, Number(n.z));
  }

  void EmitInsert(AcDbBlockReference& ref) {
    NewRecord rec;
    auto* m = AcDbMInsertBlock::cast(&ref);
    Common(rec, "INSERT", ref, ref.ownerId());
    if (!src_.r12) rec.Add(100, m ? "AcDbMInsertBlock" : "AcDbBlockReference");
    bool attribs = HasLiveAttributes(ref);
    if (attribs) rec.Add(66, "1");
    rec.Add(2, src_.codec.Encode(BlockName(ref.blockTableRecord())));
    AddPoint(rec, 10, ref.position(), ref.normal());
    AcGeScale3d s = ref.scaleFactors();
    if (s.sx != 1) rec.Add(41, Number(s.sx));
    if (s.sy != 1) rec.Add(42, Number(s.sy));
    if (s.sz != 1) rec.Add(43, Number(s.sz));
    if (ref.rotation() != 0) rec.Add(50, Degrees(ref.rotation()));
    if (m) {
      if (m->columns() != 1) rec.Add(70, FormatInt(m->columns()));
      if (m->rows() != 1) rec.Add(71, FormatInt(m->rows()));
      if (m->columnSpacing() != 0) rec.Add(44, Number(m->columnSpacing()));
      if (m->rowSpacing() != 0) rec.Add(45, Number(m->rowSpacing()));
    }
    AddNormal(rec, ref.normal());
    Put(rec, &ref, Role::kMain);
    if (attribs) {
      EmitNewAttributes(ref);
      EmitSeqend(ref);
    }
  }

  void EmitNewAttributes(const AcDbBlockReference& ref) {
    if (!HasNewAttributes(ref)) return;
    for (const AcDbObjectId& id : ref.attributeIds()) {
      if (id.isErased()) continue;
      AcDbObject* obj = Find(id);
      auto* att = AcDbAttribute::cast(obj);
      if (!att || IsFromFile(*att)) continue;
      EmitAttrib(*att, ref);
    }
  }

  // The text part every text record shares (TEXT, ATTRIB, ATTDEF).
  void TextPart(NewRecord& rec, const AcDbText& text) {
    if (!src_.r12) rec.Add(100, "AcDbText");
    if (text.thickness() != 0) rec.Add(39, Number(text.thickness()));
    AddPoint(rec, 10, text.position(), text.normal());
    rec.Add(40, Number(text.height()));
    rec.Add(1, src_.codec.Encode(text.textStringConst()));
    if (text.rotation() != 0) rec.Add(50, Degrees(text.rotation()));
    if (text.widthFactor() != 1) rec.Add(41, Number(text.widthFactor()));
    if (text.oblique() != 0) rec.Add(51, Degrees(text.oblique()));
    if (!text.textStyle().isNull()) rec.Add(7, src_.codec.Encode(RecordName(text.textStyle())));
    int generation = (text.isMirroredInX() ? 2 : 0) | (text.isMirroredInY() ? 4 : 0);
    if (generation) rec.Add(71, FormatInt(generation));
    if (text.horizontalMode() != AcDb::kTextLeft) rec.Add(72, FormatInt(text.horizontalMode()));
    if (!text.isDefaultAlignment()) AddPoint(rec, 11, text.alignmentPoint(), text.normal());
    AddNormal(rec, text.normal());
  }

  static int AttributeFlags(const AcDbAttributeFields& f) {
    return (f.isInvisible() ? 1 : 0) | (f.isConstant() ? 2 : 0) | (f.isVerifiable() ? 4 : 0) | (f.isPreset() ? 8 : 0);
  }

  void EmitAttrib(AcDbAttribute& att, const AcDbBlockReference& ref) {
    NewRecord rec;
    Common(rec, "ATTRIB", att, ref.objectId());
    TextPart(rec, att);
    if (!src_.r12) rec.Add(100, "AcDbAttribute");
    rec.Add(2, src_.codec.Encode(att.tagConst()));
    rec.Add(70, FormatInt(AttributeFlags(att)));
    if (att.fieldLength() != 0) rec.Add(73, FormatInt(att.fieldLength()));
    if (att.verticalMode() != AcDb::kTextBase) rec.Add(74, FormatInt(att.verticalMode()));
    Put(rec, &att, Role::kMain);
  }

  void EmitAttdef(AcDbAttributeDefinition& def) {
    NewRecord rec;
    Common(rec, "ATTDEF", def, def.ownerId());
    TextPart(rec, def);
    if (!src_.r12) rec.Add(100, "AcDbAttributeDefinition");
    rec.Add(3, src_.codec.Encode(def.promptConst()));
    rec.Add(2, src_.codec.Encode(def.tagConst()));
    rec.Add(70, FormatInt(AttributeFlags(def)));
    if (def.fieldLength() != 0) rec.Add(73, FormatInt(def.fieldLength()));
    if (def.verticalMode() != AcDb::kTextBase) rec.Add(74, FormatInt(def.verticalMode()));
    Put(rec, &def, Role::kMain);
  }

  void EmitText(AcDbText& text) {
    NewRecord rec;
    Common(rec, "TEXT", text, text.ownerId());
    TextPart(rec, text);
    if (!src_.r12) rec.Add(100, "AcDbText");
    if (text.verticalMode() != AcDb::kTextBase) rec.Add(73, FormatInt(text.verticalMode()));
    Put(rec, &text, Role::kMain);
  }

  // ---- new table records and blocks ----

  // A handle for a record that is no object of the database (SEQEND, BLOCK,
  // ENDBLK), from the seed.
  std::string TakeHandle() {
    if (reserved_next_ < reserved_end_) return Hex(reserved_next_++);
    std::uint64_t handle = db_.handseed().value();
    (void)db_.setHandseed(AcDbHandle(handle + 1));
    return Hex(handle);
  }

  // Reserves the handles of the records that are no objects (a new block's
  // BLOCK and ENDBLK, a new SEQEND) before anything is written, so that the
  // header states a seed past them.
  void ReserveHandles(std::uint64_t count) {
    if (count == 0) return;
    reserved_next_ = db_.handseed().value();
    reserved_end_ = reserved_next_ + count;
    (void)db_.setHandseed(AcDbHandle(reserved_end_));
  }

  void EmitTags(std::initializer_list<std::pair<int, std::string>> tags, AcDbObject* obj = nullptr,
                Role role = Role::kNone) {
    for (const auto& [code, value] : tags) AppendTag(Line(), Style(), code, value);
    MarkNew(obj, role);
  }

  // The start every new table record has.
  NewRecord TableRecord(const char* type, const AcDbSymbolTableRecord& rec, const char* subclass) {
    NewRecord out;
    out.Add(0, type);
    out.Add(5, HandleOf(rec));
    if (!src_.r12) {
      out.Add(330, Hex(rec.ownerId().handle().value()));
      out.Add(100, "AcDbSymbolTableRecord");
      out.Add(100, subclass);
    }
    out.Add(2, src_.codec.Encode(rec.name()));
    return out;
  }

  // Text styles made since the load, at the end of the style table: the
  // database holds only their names, the rest is the host's defaults.
  void EmitNewStyles() {
    for (AcDbTextStyleTableRecord* style : new_styles_) {
      if (style->isErased()) continue;
      NewRecord rec = TableRecord("STYLE", *style, "AcDbTextStyleTableRecord");
      for (auto [code, value] : {std::pair{70, "0"}, {40, "0.0"}, {41, "1.0"}, {50, "0.0"}, {71, "0"},
                                 {42, "2.5"}, {3, "txt"}, {4, ""}})
        rec.Add(code, value);
      Put(rec, style, Role::kMain);
    }
    new_styles_.clear();
  }

  static int BlockFlags(const AcDbBlockTableRecord& b) {
    return (b.isAnonymous() ? 1 : 0) | (b.hasAttributeDefinitions() ? 2 : 0) |
           (b.isFromExternalReference() ? 4 : 0) | (b.isFromOverlayReference() ? 8 : 0) | (b.isDependent() ? 16 : 0);
  }

  // Block records made since the load, at the end of the block record table
  // (R2000 on; R12 has no such table).
  void EmitNewBlockRecords() {
    if (src_.r12) return;
    for (AcDbBlockTableRecord* block : new_blocks_) {
      if (block->isErased()) continue;
      NewRecord rec = TableRecord("BLOCK_RECORD", *block, "AcDbBlockTableRecord");
      if (src_.layouts) rec.Add(340, Hex(block->getLayoutId().handle().value()));
      Put(rec, block, Role::kEntry);
    }
  }

  // New block definitions: BLOCK, their entities, ENDBLK.
  void EmitNewBlocks() {
    for (AcDbBlockTableRecord* block : new_blocks_) {
      if (block->isErased()) continue;
      std::string owner = HandleOf(*block);
      bool paper = block->isLayout() && block->objectId() != db_.modelSpaceId();
      std::wstring name = block->name();
      std::string encoded = src_.codec.Encode(src_.r12 && paper && name == ACDB_PAPER_SPACE ? L"$PAPER_SPACE" : name);
      NewRecord begin;
      begin.Add(0, "BLOCK");
      begin.Add(5, TakeHandle());
      if (!src_.r12) {
        begin.Add(330, owner);
        begin.Add(100, "AcDbEntity");
      }
      if (paper) begin.Add(67, "1");
      begin.Add(8, "0");
      if (!src_.r12) begin.Add(100, "AcDbBlockBegin");
      begin.Add(2, encoded);
      begin.Add(70, FormatInt(BlockFlags(*block)));
      AcGePoint3d o = block->origin();
      begin.Add(10, Number(o.x));
      begin.Add(20, Number(o.y));
      begin.Add(30, Number(o.z));
      begin.Add(3, encoded);
      const ACHAR* path = nullptr;
      (void)block->pathName(path);
      begin.Add(1, src_.codec.Encode(path ? path : L""));
      Put(begin, block, Role::kBlockBegin);
      arrivals_.insert(block->objectId());
      EmitArrivalsOf(block->objectId());
      NewRecord end;
      end.Add(0, "ENDBLK");
      end.Add(5, TakeHandle());
      if (!src_.r12) {
        end.Add(330, owner);
        end.Add(100, "AcDbEntity");
      }
      if (paper) end.Add(67, "1");
      end.Add(8, "0");
      if (!src_.r12) end.Add(100, "AcDbBlockEnd");
      Put(end, block, Role::kBlockEnd);
    }
    new_blocks_.clear();
  }

  void EmitSeqend(AcDbBlockReference& ref) {
    NewRecord rec;
    rec.Add(0, "SEQEND");
    rec.Add(5, TakeHandle());
    if (!src_.r12) {
      rec.Add(330, HandleOf(ref));
      rec.Add(100, "AcDbEntity");
    }
    if (InPaperSpace(ref)) rec.Add(67, "1");
    std::wstring layer = ref.layerId().isNull() ? L"0" : RecordName(ref.layerId());
    rec.Add(8, src_.codec.Encode(layer));
    Put(rec, &ref, Role::kTail);
  }

  AcDbDatabase& db_;
  DrawingSource& src_;
  Output out_;
  std::vector<Tag> spare_tags_;  // see Patch
  // The object of each source record and how the record belongs to it.
  std::vector<AcDbObject*> slot_obj_;
  std::vector<Role> slot_role_;
  // Owners that new or moved entities come to.
  std::unordered_set<AcDbObjectId, AcDbObjectIdHash> arrivals_;
  std::vector<AcDbTextStyleTableRecord*> new_styles_;
  std::vector<AcDbBlockTableRecord*> new_blocks_;
  std::unordered_set<AcDbObjectId, AcDbObjectIdHash> gaining_;  // references with new attributes
  AcDbEntity* moving_ = nullptr;  // the relocated entity being written
  std::uint64_t reserved_next_ = 0, reserved_end_ = 0;
  bool any_relocated_ = false;
  bool renamed_ = false;
  bool saw_blocks_ = false;
  bool saw_entities_ = false;
  static constexpr std::size_t kNoRecord = static_cast<std::size_t>(-1);
  std::size_t header_end_ = kNoRecord;  // the last end of the header
  bool made_header_ = false;
  bool saw_tables_ = false;
  bool make_layer_table_ = false;
  RawNameCache layers_, styles_;
  std::vector<AcDbLayerTableRecord*> new_layers_;
  SectionKind section_ = SectionKind::kNone;
  bool changed_ = false;
  bool with_handles_ = false;
  bool saw_handling_ = false;
  std::unordered_set<std::string> header_seen_;
  bool saw_handseed_ = false;
  std::optional<double> non_finite_;
  bool line_end_owed_ = false;
};

}  // namespace

DxfStatus WriteDrawing(AcDbDatabase& db, const TextSink& sink, WrittenRecords* written) {
  auto* src = dynamic_cast<DrawingSource*>(db.fileRecord());
  if (!src) return DxfError{0, "the drawing was not read from a DXF file, so there is nothing to write it from"};
  if (!SettleSource(db)) {
    db.setFileRecord(nullptr);
    return DxfError{0, "the drawing cannot be written: the file it was last saved to did not read back as written"};
  }
  Writer writer(db, *src, sink);
  if (DxfStatus s = writer.Run(); !s) return s;
  if (written) *written = std::move(writer.emitted_);
  return DxfStatus::Ok();
}

bool Rebase(AcDbDatabase& db, std::string text, WrittenRecords&& written) {
  auto* src = dynamic_cast<DrawingSource*>(db.fileRecord());
  if (!src) return false;
  // The old records go now, so that a save never holds two record lists.
  std::vector<Record>().swap(src->structure.records);
  src->text = std::move(text);
  auto unsettled = std::make_unique<DrawingSource::Unsettled>();
  unsettled->new_index = std::move(written.new_index);
  unsettled->count = written.count;
  for (const WrittenRecords::Added& a : written.added)
    if (a.obj) unsettled->added.push_back({a.obj->objectId(), a.role, a.index});
  src->unsettled = std::move(unsettled);
  std::vector<std::uint32_t>().swap(src->renumbered);  // the saved text states the new handles
  if (src->handle_less && db.isDirty()) {  // written with handles now
    src->handle_less = false;
    std::vector<std::uint64_t>().swap(src->assigned);
  }
  db.clearModified();
  return true;
}

bool SettleSource(const AcDbDatabase& db) {
  auto* src = dynamic_cast<DrawingSource*>(db.fileRecord());
  if (!src || src->unreadable) return false;
  if (!src->unsettled) return true;
  const std::unique_ptr<DrawingSource::Unsettled> written = std::move(src->unsettled);
  // The saved text is grouped afresh: that gives the records it was written
  // as, one for each record the writer noted. A text that does not group into
  // the records written is not what was written.
  Structure structure;
  // One list of the exact size, in one pass: growing it, or joining pieces
  // into it, would hold the records twice while the whole drawing is open.
  DxfError error;
  GroupOptions one_pass{.threads = 1, .expected_records = written->count};
  if (!GroupRecords(src->text, structure, error, one_pass) || structure.records.size() != written->count) {
    src->unreadable = true;
    std::string().swap(src->text);
    return false;
  }
  auto moved = [&written](std::uint32_t old) {
    return old < written->new_index.size() ? written->new_index[old] : ObjectSource::kNone;
  };
  // Every object's records are renumbered in place: those it was read from
  // go where they were written (nowhere for those left out). Objects made
  // since the save have none, and their changes are kept: only file slots
  // are touched here.
  for (const AcDbObjectId& id : db.objectIds()) {
    AcDbObject* obj = nullptr;
    if (acdbOpenAcDbObject(obj, id, AcDb::kForRead, true) != Acad::eOk) continue;
    if (!obj->fileIndex().isNone()) {
      ObjectSource s = SourceOf(*obj);
      SetSource(*obj, {moved(s.record), moved(s.last), moved(s.tail)});
    }
    if (BlockSource* b = BlockSourceOf(*obj)) {
      b->block_begin = moved(b->block_begin);
      b->block_end = moved(b->block_end);
    }
    (void)obj->close();
  }
  // Then the records the writer made.
  for (const DrawingSource::Unsettled::Added& a : written->added) {
    AcDbObject* obj = nullptr;
    if (acdbOpenAcDbObject(obj, a.id, AcDb::kForRead, true) != Acad::eOk) continue;
    (void)obj->close();  // only its file slots are set, which no open guards
    ObjectSource s = SourceOf(*obj);
    switch (a.role) {
      case Role::kMain:
      case Role::kEntry:
        s.record = s.last = a.index;
        break;
      case Role::kInner: s.last = a.index; break;
      case Role::kTail: s.tail = a.index; break;
      case Role::kBlockBegin:
      case Role::kBlockEnd: {
        BlockSource* b = BlockSourceOf(*obj);
        if (!b) {
          obj->setFileRecord(std::make_unique<BlockSource>());
          b = BlockSourceOf(*obj);
        }
        (a.role == Role::kBlockBegin ? b->block_begin : b->block_end) = a.index;
        continue;
      }
      default: continue;
    }
    SetSource(*obj, s);
  }
  src->structure = std::move(structure);
  return true;
}

}  // namespace sb::cad::dxf
