// Writing: every record of the source in file order, each one as it was read
// unless its object changed; new objects at the end of their block or
// section; erased objects left out. A changed record is patched through the
// attribute table: only values that differ from what the record itself says
// are replaced, so a record whose object was opened for write but not really
// changed is still written byte for byte.
#include "writer.h"

#include <algorithm>
#include <unordered_map>

#include "base/text.h"
#include "cad/dxf/class_table.h"
#include "cad/dxf/number_format.h"
#include "cad/dxf/tag_writer.h"
#include "cad/dxf/values.h"

namespace cad::dxf {

namespace {

// A list of tags for a record made from scratch.
struct NewRecord {
  std::vector<std::pair<int, std::string>> tags;
  void Add(int code, std::string value) { tags.emplace_back(code, std::move(value)); }
};

class Writer {
 public:
  Writer(AcDbDatabase& db, DrawingSource& src, const TextSink& sink) : db_(db), src_(src), sink_(sink) {}

  std::optional<DxfError> Run() {
    if (auto e = Collect()) return e;
    emitted_.new_index.assign(src_.structure.records.size(), WrittenRecords::kLeftOut);
    changed_ = db_.isDirty();
    with_handles_ = src_.handle_less && changed_;
    const auto& records = src_.structure.records;
    constexpr std::size_t kChunk = 1 << 20;
    out_.reserve(kChunk + (kChunk >> 2));
    for (std::size_t i = 0; i < records.size(); ++i) {
      section_ = records[i].section;
      WriteRecord(i);
      if (out_.size() >= kChunk) {
        if (auto e = sink_(out_)) return e;
        out_.clear();
      }
    }
    if (!out_.empty()) return sink_(out_);
    return std::nullopt;
  }

  WrittenRecords emitted_;

 private:
  // ---- collecting the objects behind the records ----

  std::optional<DxfError> Collect() {
    const auto& records = src_.structure.records;
    slot_obj_.assign(records.size(), nullptr);
    slot_role_.assign(records.size(), Role::kNone);
    // Opening each object for read refuses a save while one is open for
    // write (half changed); nothing can open one while the save runs, so
    // each is closed again at once (a list of them all would cost a pointer
    // per object).
    for (const AcDbObjectId& id : db_.objectIds()) {
      AcDbObject* obj = nullptr;
      Acad::ErrorStatus es = acdbOpenAcDbObject(obj, id, AcDb::kForRead, true);
      if (es != Acad::eOk)
        return DxfError{0, "object " + id.handle().asciiText() +
                               " cannot be read while saving (" + sb::ToUtf8(acadErrorStatusText(es)) +
                               "); close it first"};
      (void)obj->close();
      if (!IsFromFile(*obj)) {
        if (auto* ent = AcDbEntity::cast(obj)) {
          if (AcDbAttribute::cast(obj)) continue;  // written with its reference
          new_entities_[ent->ownerId()].push_back(ent);
        } else if (auto* layer = AcDbLayerTableRecord::cast(obj)) {
          new_layers_.push_back(layer);
        }
        continue;
      }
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
    return std::nullopt;
  }

  // ---- output ----

  TagStyle Style() const { return src_.style; }
  std::string_view Type(const Record& r) const { return r.type(src_.text); }

  void Raw(std::size_t i) {
    const Record& r = src_.structure.records[i];
    std::size_t start = out_.size();
    if (with_handles_ && src_.assigned[i] != 0 && !r.has_handle) {
      RecordPatch patch(src_.text, RecordTags(src_.text, r), Style());
      patch.Insert(1, 5, FormatHandle(src_.assigned[i]));
      patch.AppendTo(out_);
      return Mark(i, start, false);
    }
    out_.append(src_.text, r.begin, r.end - r.begin);
    Mark(i, start, true);
  }

  // Notes where the record just written came from. Only that is kept: the
  // records of the new text are found again by grouping it (see Rebase), so
  // a save holds one number per record beside the drawing.
  void Mark(std::size_t i, std::size_t /*start*/, bool /*raw*/) { emitted_.new_index[i] = emitted_.count++; }

  void MarkNew(AcDbObject* obj, Role role, std::size_t /*start*/, RecordKind /*kind*/) {
    emitted_.added.push_back({obj, role, emitted_.count++});
  }

  void WriteRecord(std::size_t i) {
    const Record& r = src_.structure.records[i];
    if (r.kind == RecordKind::kTableEnd && slot_obj_[LastTableStart(i)] &&
        slot_obj_[LastTableStart(i)]->objectId() == db_.layerTableId())
      EmitNewLayers();
    if (r.kind == RecordKind::kSectionEnd && r.section == SectionKind::kEntities) {
      EmitNewEntitiesOf(db_.modelSpaceId());
      EmitNewEntitiesOf(db_.paperSpaceId());
    }
    if (r.kind == RecordKind::kSectionEnd && r.section == SectionKind::kHeader && with_handles_) {
      if (!saw_handling_) EmitHeaderVar("$HANDLING", 70, "1");
      if (!saw_handseed_) EmitHeaderVar("$HANDSEED", 5, FormatHandle(FinalSeed()));
    }
    struct {
      AcDbObject* obj;
      Role role;
    } s{slot_obj_[i], slot_role_[i]};
    // New entities of model space and of the current paper space go to the
    // ENTITIES section, those of other blocks before their ENDBLK.
    if (r.kind == RecordKind::kBlockEnd && s.obj && !s.obj->isErased() && s.obj->objectId() != db_.modelSpaceId() &&
        s.obj->objectId() != db_.paperSpaceId())
      EmitNewEntitiesOf(s.obj->objectId());
    if (r.kind == RecordKind::kHeaderVar) return WriteHeaderVar(i);
    if (!s.obj) return Raw(i);
    if (s.obj->isErased()) return;  // left out, with everything it owns
    switch (s.role) {
      case Role::kMain: {
        auto* ref = AcDbBlockReference::cast(s.obj);
        // A reference that gains its first attributes needs its 66 group.
        bool gains = ref && SourceOf(*ref).tail == ObjectSource::kNone && HasNewAttributes(*ref);
        if (s.obj->isModified() || with_handles_ || gains)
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
        return Raw(i);
      default:
        return Raw(i);
    }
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
        rec.Add(330, FormatHandle(layer->ownerId().handle().value()));
        rec.Add(100, "AcDbSymbolTableRecord");
        rec.Add(100, "AcDbLayerTableRecord");
      }
      rec.Add(2, src_.codec.Encode(layer->name()));
      int flags = (layer->isFrozen() ? 1 : 0) | (layer->isLocked() ? 4 : 0);
      rec.Add(70, FormatInt(flags));
      rec.Add(62, FormatInt(layer->isOff() ? -layer->colorIndex() : layer->colorIndex()));
      rec.Add(6, "CONTINUOUS");
      std::size_t start = out_.size();
      for (const auto& [code, value] : rec.tags) AppendTag(out_, Style(), code, value);
      MarkNew(layer, Role::kMain, start, RecordKind::kTableEntry);
    }
    new_layers_.clear();
  }

  // ---- header ----

  std::uint64_t FinalSeed() const { return db_.handseed().value(); }

  void EmitHeaderVar(const char* name, int code, const std::string& value) {
    std::size_t start = out_.size();
    AppendTag(out_, Style(), 9, name);
    AppendTag(out_, Style(), code, value);
    MarkNew(nullptr, Role::kNone, start, RecordKind::kHeaderVar);
  }

  void WriteHeaderVar(std::size_t i) {
    const Record& r = src_.structure.records[i];
    if (Type(r) == "$HANDLING") saw_handling_ = true;
    if (Type(r) == "$HANDSEED") saw_handseed_ = true;
    if (!changed_) return Raw(i);
    std::vector<Tag> tags = RecordTags(src_.text, r);
    RecordPatch patch(src_.text, tags, Style());
    if (Type(r) == "$HANDSEED" && tags.size() >= 2) {
      // The seed the file states is kept unless objects took handles past it.
      auto stated = ParseHandle(tags[1].value).value_or(0);
      if (FinalSeed() > stated) patch.SetValue(1, FormatHandle(FinalSeed()));
    } else if (Type(r) == "$HANDLING" && with_handles_ && tags.size() >= 2) {
      patch.SetValue(1, "1");
    } else if (Type(r).size() > 1) {
      PatchHeaderValue(r, tags, patch);
    }
    std::size_t start = out_.size();
    patch.AppendTo(out_);
    Mark(i, start, !patch.touched());
  }

  // A header variable set through the database since the load is written
  // with its new value (units and the like, as commands change them).
  void PatchHeaderValue(const Record& r, const std::vector<Tag>& tags, RecordPatch& patch) {
    std::wstring name = sb::FromUtf8(Type(r));
    if (!db_.isHeaderVariableModified(name.c_str()) || tags.size() < 2) return;
    AcDbHeaderValue v;
    if (db_.getHeaderVariable(name.c_str(), v) != Acad::eOk) return;
    if (auto* i = std::get_if<std::int64_t>(&v)) {
      patch.SetValue(1, FormatInt(*i));
    } else if (auto* d = std::get_if<double>(&v)) {
      patch.SetValue(1, Type(r) == "$ANGBASE" ? FormatRadiansAsDegrees(*d) : FormatDouble(*d));
    } else if (auto* s = std::get_if<std::wstring>(&v)) {
      patch.SetValue(1, src_.codec.Encode(*s));
    } else if (auto* h = std::get_if<AcDbHandle>(&v)) {
      patch.SetValue(1, FormatHandle(h->value()));
    } else if (auto* p = std::get_if<AcGePoint3d>(&v)) {
      double xyz[3] = {p->x, p->y, p->z};
      for (std::size_t k = 1; k < tags.size() && k <= 3; ++k) {
        double old = tags[k].AsDouble();
        if (old != xyz[k - 1]) patch.SetValue(static_cast<int>(k), FormatDouble(xyz[k - 1]));
      }
    }
  }

  // ---- changed records ----

  void Patch(std::size_t i, AcDbObject* obj) {
    const Record& r = src_.structure.records[i];
    std::vector<Tag> tags = RecordTags(src_.text, r);
    RecordPatch patch(src_.text, tags, Style());
    if (with_handles_ && !r.has_handle && src_.assigned[i] != 0) patch.Insert(1, 5, FormatHandle(src_.assigned[i]));
    if (auto* ref = AcDbBlockReference::cast(obj)) {
      PatchInsert(*ref, tags, patch);
    } else if (auto* att = AcDbAttribute::cast(obj)) {
      PatchText(*att, *FindClass("ATTRIB"), tags, patch);
    } else if (auto* def = AcDbAttributeDefinition::cast(obj)) {
      PatchText(*def, *FindClass("ATTDEF"), tags, patch);
    } else if (auto* ent = AcDbEntity::cast(obj)) {
      FieldMap map(AnyEntityClass(), tags);
      PatchLayer(*ent, map, patch);
    }
    std::size_t start = out_.size();
    patch.AppendTo(out_);
    Mark(i, start, !patch.touched());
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
    if (was != now) Set(patch, map, id, FormatDouble(now));
  }

  void SetAngle(RecordPatch& patch, const FieldMap& map, FieldId id, double was, double now) {
    if (was != now) Set(patch, map, id, FormatRadiansAsDegrees(now));
  }

  void SetPoint(RecordPatch& patch, const FieldMap& map, FieldId x, AcGePoint3d was, AcGePoint3d now,
                const AcGeVector3d& was_normal, const AcGeVector3d& now_normal, bool all = false) {
    AcGePoint3d a = WcsToOcs(was, was_normal), b = WcsToOcs(now, now_normal);
    if (a.x == b.x && a.y == b.y && a.z == b.z && !all) return;
    FieldId ids[3] = {x, static_cast<FieldId>(static_cast<int>(x) + 1), static_cast<FieldId>(static_cast<int>(x) + 2)};
    double av[3] = {a.x, a.y, a.z}, bv[3] = {b.x, b.y, b.z};
    for (int k = 0; k < 3; ++k)
      if (av[k] != bv[k] || (all && !map.Has(ids[k]))) Set(patch, map, ids[k], FormatDouble(bv[k]));
  }

  void SetNormal(RecordPatch& patch, const FieldMap& map, const AcGeVector3d& was, const AcGeVector3d& now) {
    SetDouble(patch, map, FieldId::kNormalX, was.x, now.x);
    SetDouble(patch, map, FieldId::kNormalY, was.y, now.y);
    SetDouble(patch, map, FieldId::kNormalZ, was.z, now.z);
  }

  void PatchLayer(const AcDbEntity& ent, const FieldMap& map, RecordPatch& patch) {
    AcDbObjectId was = LayerNamed(src_.codec.Decode(map.Text(FieldId::kLayer)));
    AcDbObjectId now = ent.layerId();
    if (now.isNull() || now == was) return;
    Set(patch, map, FieldId::kLayer, src_.codec.Encode(RecordName(now)));
  }

  AcDbObjectId LayerNamed(const std::wstring& name) {
    auto it = layers_.find(name);
    if (it != layers_.end()) return it->second;
    AcDbObjectId id;
    AcDbLayerTable* table = nullptr;
    if (db_.getLayerTable(table, AcDb::kForRead) == Acad::eOk) {
      (void)table->getAt(name.c_str(), id);
      (void)table->close();
    }
    layers_.emplace(name, id);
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
    if (was.horizontal != text.horizontalMode()) Set(patch, map, FieldId::kHorzAlign, FormatInt(text.horizontalMode()));
    if (was.vertical != text.verticalMode()) Set(patch, map, FieldId::kVertAlign, FormatInt(text.verticalMode()));
    if (was.mirror_x != text.isMirroredInX() || was.mirror_y != text.isMirroredInY()) {
      std::int64_t g = map.Int(FieldId::kGeneration) & ~6;
      g |= (text.isMirroredInX() ? 2 : 0) | (text.isMirroredInY() ? 4 : 0);
      Set(patch, map, FieldId::kGeneration, FormatInt(g));
    }
    std::wstring now = text.textStringConst();
    if (now != was.text) Set(patch, map, FieldId::kText, src_.codec.Encode(now));
    if (std::wstring(text.tagConst()) != was.tag) Set(patch, map, FieldId::kTag, src_.codec.Encode(text.tagConst()));
    int flags = (text.isInvisible() ? 1 : 0) | (text.isConstant() ? 2 : 0) | (text.isVerifiable() ? 4 : 0) |
                (text.isPreset() ? 8 : 0);
    if ((was.flags & 15) != flags) Set(patch, map, FieldId::kAttFlags, FormatInt((was.flags & ~15) | flags));
    if (was.field_length != text.fieldLength()) Set(patch, map, FieldId::kFieldLength, FormatInt(text.fieldLength()));
    if constexpr (std::is_same_v<T, AcDbAttributeDefinition>) {
      if (std::wstring(text.promptConst()) != was.prompt)
        Set(patch, map, FieldId::kPrompt, src_.codec.Encode(text.promptConst()));
    }
  }

  // ---- new objects ----

  bool HasLiveAttributes(const AcDbBlockReference& ref) const {
    for (const AcDbObjectId& id : ref.attributeIds())
      if (!id.isErased()) return true;
    return false;
  }

  bool HasNewAttributes(const AcDbBlockReference& ref) const {
    for (const AcDbObjectId& id : ref.attributeIds()) {
      if (id.isErased()) continue;
      if (AcDbObject* obj = Find(id); obj && !IsFromFile(*obj)) return true;
    }
    return false;
  }

  AcDbObject* Find(AcDbObjectId id) const {
    // Every object is open for read during the write; look it up by opening
    // once more (a reader may join readers).
    AcDbObject* obj = nullptr;
    if (acdbOpenAcDbObject(obj, id, AcDb::kForRead, true) != Acad::eOk) return nullptr;
    (void)obj->close();
    return obj;
  }

  void EmitNewEntitiesOf(AcDbObjectId owner) {
    if (owner.isNull()) return;
    auto it = new_entities_.find(owner);
    if (it == new_entities_.end()) return;
    for (AcDbEntity* ent : it->second) {
      if (ent->isErased()) continue;
      if (auto* ref = AcDbBlockReference::cast(ent)) {
        EmitInsert(*ref);
      }
      // Other new entities the database cannot describe fully are not
      // written; the host makes only references and attributes.
    }
    new_entities_.erase(it);
  }

  std::string HandleOf(const AcDbObject& obj) const { return FormatHandle(obj.handle().value()); }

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
      rec.Add(330, FormatHandle(owner.handle().value()));
      rec.Add(100, "AcDbEntity");
    }
    if (InPaperSpace(ent)) rec.Add(67, "1");
    std::wstring layer = ent.layerId().isNull() ? L"0" : RecordName(ent.layerId());
    rec.Add(8, src_.codec.Encode(layer));
  }

  void Put(const NewRecord& rec, AcDbObject* obj, Role role) {
    std::size_t start = out_.size();
    for (const auto& [code, value] : rec.tags) AppendTag(out_, Style(), code, value);
    MarkNew(obj, role, start, RecordKind::kEntity);
  }

  void AddPoint(NewRecord& rec, int code, const AcGePoint3d& wcs, const AcGeVector3d& normal) {
    AcGePoint3d p = WcsToOcs(wcs, normal);
    rec.Add(code, FormatDouble(p.x));
    rec.Add(code + 10, FormatDouble(p.y));
    rec.Add(code + 20, FormatDouble(p.z));
  }

  void AddNormal(NewRecord& rec, const AcGeVector3d& n) {
    if (n.x == 0 && n.y == 0 && n.z == 1) return;
    rec.Add(210, FormatDouble(n.x));
    rec.Add(220, FormatDouble(n.y));
    rec.Add(230, FormatDouble(n.z));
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
    if (s.sx != 1) rec.Add(41, FormatDouble(s.sx));
    if (s.sy != 1) rec.Add(42, FormatDouble(s.sy));
    if (s.sz != 1) rec.Add(43, FormatDouble(s.sz));
    if (ref.rotation() != 0) rec.Add(50, FormatRadiansAsDegrees(ref.rotation()));
    if (m) {
      if (m->columns() != 1) rec.Add(70, FormatInt(m->columns()));
      if (m->rows() != 1) rec.Add(71, FormatInt(m->rows()));
      if (m->columnSpacing() != 0) rec.Add(44, FormatDouble(m->columnSpacing()));
      if (m->rowSpacing() != 0) rec.Add(45, FormatDouble(m->rowSpacing()));
    }
    AddNormal(rec, ref.normal());
    Put(rec, &ref, Role::kMain);
    if (attribs) {
      EmitNewAttributes(ref);
      EmitSeqend(ref);
    }
  }

  void EmitNewAttributes(const AcDbBlockReference& ref) {
    for (const AcDbObjectId& id : ref.attributeIds()) {
      if (id.isErased()) continue;
      AcDbObject* obj = Find(id);
      auto* att = AcDbAttribute::cast(obj);
      if (!att || IsFromFile(*att)) continue;
      EmitAttrib(*att, ref);
    }
  }

  void EmitAttrib(AcDbAttribute& att, const AcDbBlockReference& ref) {
    NewRecord rec;
    Common(rec, "ATTRIB", att, ref.objectId());
    if (!src_.r12) rec.Add(100, "AcDbText");
    AddPoint(rec, 10, att.position(), att.normal());
    rec.Add(40, FormatDouble(att.height()));
    rec.Add(1, src_.codec.Encode(att.textStringConst()));
    if (att.rotation() != 0) rec.Add(50, FormatRadiansAsDegrees(att.rotation()));
    if (att.widthFactor() != 1) rec.Add(41, FormatDouble(att.widthFactor()));
    if (att.oblique() != 0) rec.Add(51, FormatRadiansAsDegrees(att.oblique()));
    int generation = (att.isMirroredInX() ? 2 : 0) | (att.isMirroredInY() ? 4 : 0);
    if (generation) rec.Add(71, FormatInt(generation));
    if (att.horizontalMode() != AcDb::kTextLeft) rec.Add(72, FormatInt(att.horizontalMode()));
    if (!att.isDefaultAlignment()) AddPoint(rec, 11, att.alignmentPoint(), att.normal());
    AddNormal(rec, att.normal());
    if (!src_.r12) rec.Add(100, "AcDbAttribute");
    rec.Add(2, src_.codec.Encode(att.tagConst()));
    int flags = (att.isInvisible() ? 1 : 0) | (att.isConstant() ? 2 : 0) | (att.isVerifiable() ? 4 : 0) |
                (att.isPreset() ? 8 : 0);
    rec.Add(70, FormatInt(flags));
    if (att.fieldLength() != 0) rec.Add(73, FormatInt(att.fieldLength()));
    if (att.verticalMode() != AcDb::kTextBase) rec.Add(74, FormatInt(att.verticalMode()));
    Put(rec, &att, Role::kMain);
  }

  void EmitSeqend(AcDbBlockReference& ref) {
    // The SEQEND is no object of the database; its handle comes from the seed.
    std::uint64_t handle = db_.handseed().value();
    (void)db_.setHandseed(AcDbHandle(handle + 1));
    NewRecord rec;
    rec.Add(0, "SEQEND");
    rec.Add(5, FormatHandle(handle));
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
  const TextSink& sink_;
  std::string out_;
  // The object of each source record and how the record belongs to it.
  std::vector<AcDbObject*> slot_obj_;
  std::vector<Role> slot_role_;
  std::unordered_map<AcDbObjectId, std::vector<AcDbEntity*>, AcDbObjectIdHash> new_entities_;
  std::unordered_map<std::wstring, AcDbObjectId> layers_;
  std::vector<AcDbLayerTableRecord*> new_layers_;
  SectionKind section_ = SectionKind::kNone;
  bool changed_ = false;
  bool with_handles_ = false;
  bool saw_handling_ = false;
  bool saw_handseed_ = false;
};

}  // namespace

std::optional<DxfError> WriteDrawing(AcDbDatabase& db, const TextSink& sink, WrittenRecords* written) {
  auto* src = dynamic_cast<DrawingSource*>(db.fileRecord());
  if (!src) return DxfError{0, "the drawing was not read from a DXF file, so there is nothing to write it from"};
  Writer writer(db, *src, sink);
  if (auto e = writer.Run()) return e;
  if (written) *written = std::move(writer.emitted_);
  return std::nullopt;
}

bool Rebase(AcDbDatabase& db, std::string text, WrittenRecords&& written) {
  auto* src = dynamic_cast<DrawingSource*>(db.fileRecord());
  if (!src) return false;
  // The new text is grouped afresh: that gives the records it was written
  // as, one for each record the writer noted. The old records go first, so
  // that a save never holds two record lists. A text that does not group
  // into the records written is not what was written.
  std::vector<Record>().swap(src->structure.records);
  Structure structure;
  // One list of the exact size: growing it would copy it again and again,
  // and the copies left behind stay in the process.
  structure.records.reserve(written.count);
  DxfError error;
  if (!GroupRecords(text, structure, error) || structure.records.size() != written.count) return false;
  auto moved = [&written](std::uint32_t old) {
    return old < written.new_index.size() ? written.new_index[old] : ObjectSource::kNone;
  };
  bool had_changes = db.isDirty();
  // Every object's records are renumbered in place: those it was read from
  // go where they were written (nowhere for those left out).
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
  for (const WrittenRecords::Added& a : written.added) {
    if (!a.obj) continue;
    ObjectSource s = SourceOf(*a.obj);
    switch (a.role) {
      case Role::kMain:
      case Role::kEntry:
        s.record = s.last = a.index;
        break;
      case Role::kInner: s.last = a.index; break;
      case Role::kTail: s.tail = a.index; break;
      case Role::kBlockBegin:
      case Role::kBlockEnd: {
        BlockSource* b = BlockSourceOf(*a.obj);
        if (!b) {
          a.obj->setFileRecord(std::make_unique<BlockSource>());
          b = BlockSourceOf(*a.obj);
        }
        (a.role == Role::kBlockBegin ? b->block_begin : b->block_end) = a.index;
        continue;
      }
      default: continue;
    }
    SetSource(*a.obj, s);
  }
  src->text = std::move(text);
  src->structure = std::move(structure);
  if (src->handle_less && had_changes) {  // written with handles now
    src->handle_less = false;
    std::vector<std::uint64_t>().swap(src->assigned);
  }
  db.clearModified();
  return true;
}

}  // namespace cad::dxf
