// Binding: the records of a grouped drawing become database objects. Each
// object gets its handle as the file states it, its owner, and the values
// the attribute table reads; its file slot keeps the records it came from.
// Whatever breaks the database's rules becomes an audit finding, and the
// object is kept as well as the database can hold it. Only a value the
// database holds as a number that reads as none (a coordinate "1,5") stops
// the binding: there is no object to keep it in, and no guess would be the
// producer's.
//
// Handles of files without handles (old R12 files): every record that would
// carry a handle gets one at load, in file order, starting above the file's
// $HANDSEED, so the same file always gets the same handles. While nothing
// changes such a file is written back as it came; once something changed it
// is written with all its handles and $HANDLING 1, since the new and changed
// objects need handles that other programs can rely on.
#include "binder.h"

#include <algorithm>
#include <cwctype>
#include <unordered_map>

#include "base/parallel.h"
#include "base/text.h"
#include "cad/dxf/class_table.h"
#include "cad/dxf/number_format.h"
#include "cad/dxf/values.h"
#include "entity_preparer.h"
#include "raw_names.h"

namespace sb::cad::dxf {

namespace {

// The records written with a handle once a file without handles is. An end
// marker the file leaves out stays left out, with no handle.
bool NeedsHandle(const Record& r) {
  if (r.begin == r.end) return false;
  switch (r.kind) {
    case RecordKind::kTableEntry:
    case RecordKind::kBlockBegin:
    case RecordKind::kBlockEnd:
    case RecordKind::kEntity:
    case RecordKind::kObject:
      return true;
    default:  // R12 table heads carry no handle; later files state theirs
      return false;
  }
}

class Binder {
 public:
  Binder(DrawingSource& src, AcDbDatabase& db, AuditReport& audit) : src_(src), db_(db), audit_(audit) {}

  DxfStatus Run() {
    const auto& records = src_.structure.records;
    PlanHandles();
    ReadHeader();
    std::size_t i = 0;
    while (i < records.size() && !error_) {
      const Record& r = records[i];
      if (r.kind == RecordKind::kTableStart) {
        i = BindTable(i);
        continue;
      }
      if (r.kind == RecordKind::kSectionStart &&
          (r.section == SectionKind::kBlocks || r.section == SectionKind::kEntities))
        EnsureLayerTable();
      if (r.kind == RecordKind::kSectionStart && r.section == SectionKind::kBlocks) {
        EnsureBlockTable();
        PrepareBlocks(i);
      }
      if (r.kind == RecordKind::kBlockBegin) {
        i = BindBlock(i);
        continue;
      }
      if (r.kind == RecordKind::kSectionStart && r.section == SectionKind::kEntities) {
        EnsureBlockTable();
        i = BindEntities(i + 1, SpaceContainer::kEntitiesSection);
        continue;
      }
      if (r.kind == RecordKind::kObject) BindObject(i);
      ++i;
    }
    EnsureBlockTable();
    // Every drawing has its model space, a file of blocks alone too (R12
    // implies it without writing it).
    if (db_.modelSpaceId().isNull() && !error_) MakeSpace(false);
    EnsureLayerTable();
    LinkLayouts();
    CloseAll();
    if (error_) return *error_;
    return DxfStatus::Ok();
  }

 private:
  enum class SpaceContainer { kBlock, kEntitiesSection };

  void Fixed(AuditCode code, const Record& r, std::string message) {
    audit_.fixed.push_back({code, r.line, std::move(message)});
  }
  void Unfixed(AuditCode code, const Record& r, std::string message) {
    audit_.unfixed.push_back({code, r.line, std::move(message)});
  }

  // False, and the binding stops, when a value the database reads from the
  // record as a number is none.
  bool Readable(const FieldMap& map, const Record& r) { return Readable(map.Unreadable(), r); }
  bool Readable(const Tag* t, const Record& r) {
    if (error_) return false;
    if (!t) return true;
    error_ = DxfError{t->line + 1, MisfitMessage(t->code, t->value, Type(r))};
    return false;
  }

  std::vector<Tag> Tags(std::size_t i) {
    // One buffer serves the records in turn: most of them are read once.
    std::vector<Tag> tags;
    if (!spare_.empty()) {
      tags = std::move(spare_.back());
      spare_.pop_back();
    }
    RecordTags(src_.text, src_.structure.records[i], tags);
    return tags;
  }
  void Recycle(std::vector<Tag>&& tags) {
    if (spare_.size() < 4) spare_.push_back(std::move(tags));
  }
  std::wstring Decode(std::string_view s) const { return src_.codec.Decode(s); }
  std::string_view Type(const Record& r) const { return r.type(src_.text); }
  std::string Show(std::string_view s) const { return std::string(s.substr(0, 60)); }

  // ---- handles ----

  // Handles are settled before any object exists: the seed starts above every
  // handle of the file (and above $HANDSEED), so handles given here never
  // collide with one read later.
  void PlanHandles() {
    const auto& records = src_.structure.records;
    std::uint64_t top = 0;
    bool any = false;
    for (const Record& r : records) {
      if (r.has_handle) {
        top = std::max(top, r.handle);
        any = true;
      }
    }
    std::uint64_t seed = std::max<std::uint64_t>(top + 1, 1);
    for (std::size_t i = 0; i < records.size(); ++i) {
      if (records[i].kind == RecordKind::kHeaderVar && Type(records[i]) == "$HANDSEED") {
        for (const Tag& t : Tags(i))
          if (t.code == 5) seed = std::max(seed, ParseHandle(t.value).value_or(0));
      }
    }
    (void)db_.setHandseed(AcDbHandle(seed));
    src_.handle_less = !any && src_.r12;
    if (src_.handle_less) {
      src_.assigned.assign(records.size(), 0);
      for (std::size_t i = 0; i < records.size(); ++i)
        if (NeedsHandle(records[i])) src_.assigned[i] = NextHandle();
    }
  }

  std::uint64_t NextHandle() {
    std::uint64_t h = db_.handseed().value();
    (void)db_.setHandseed(AcDbHandle(h + 1));
    return h;
  }

  // Adds an object with the handle its record states (or was given). A handle
  // used twice, or a record without one, gets the next free handle.
  AcDbObjectId Add(AcDbObject* obj, std::size_t index, std::uint32_t last = ObjectSource::kNone,
                   std::uint32_t tail = ObjectSource::kNone) {
    const Record& r = src_.structure.records[index];
    std::uint64_t handle = r.has_handle ? r.handle : src_.handle_less ? src_.assigned[index] : 0;
    AcDbObjectId id;
    Acad::ErrorStatus es = Acad::eNullHandle;
    // A handle given anew here is written so at the next save (see
    // DrawingSource::renumbered), but for one that is no number, which stays
    // as the file writes it (another program's own form).
    bool renumbered = false;
    if (handle != 0) {
      es = db_.addAcDbObject(id, obj, AcDbHandle(handle));
      if (es == Acad::eHandleInUse) {
        Fixed(AuditCode::kDuplicateHandle, r,
              "handle " + FormatHandle(handle) + " of " + std::string(Type(r)) +
                  " is used twice; this one gets a new handle, which a save writes");
        renumbered = true;
      }
    } else if (r.unreadable_handle) {
      Fixed(AuditCode::kMissingHandle, r,
            std::string(Type(r)) + " has a handle that is no hexadecimal number; it gets a new one");
    } else if (r.has_handle && NeedsHandle(r)) {
      Fixed(AuditCode::kMissingHandle, r,
            std::string(Type(r)) + " states handle 0, which no object has; it gets a new one, which a save writes");
      renumbered = true;
    } else if (!src_.handle_less && NeedsHandle(r) && !src_.r12) {
      Fixed(AuditCode::kMissingHandle, r, std::string(Type(r)) + " has no handle; it gets a new one, which a save writes");
      renumbered = true;
    }
    if (es != Acad::eOk) es = db_.addAcDbObject(id, obj);
    if (es != Acad::eOk) {
      delete obj;
      return AcDbObjectId();
    }
    if (renumbered) src_.renumbered.push_back(static_cast<std::uint32_t>(index));
    auto record = static_cast<std::uint32_t>(index);
    SetSource(*obj, {record, last == ObjectSource::kNone ? record : last, tail});
    return id;
  }

  AcDbObjectId IdOf(std::uint64_t handle) {
    AcDbObjectId id;
    if (handle == 0 || db_.getAcDbObjectId(id, false, AcDbHandle(handle)) != Acad::eOk) return {};
    return id;
  }

  // ---- header ----

  void ReadHeader() {
    const auto& records = src_.structure.records;
    for (std::size_t i = 0; i < records.size(); ++i) {
      const Record& r = records[i];
      if (r.kind != RecordKind::kHeaderVar) continue;
      if (Type(r) == "$HANDSEED") continue;  // the seed is settled with the handles
      std::vector<Tag> tags = Tags(i);
      if (tags.size() < 2) continue;
      std::wstring name = Decode(Type(r));
      const Tag& t = tags[1];
      AcDbHeaderValue value;
      // The database holds a header value as its kind: a number that reads
      // as none stops the load; a handle or data that does not is kept as
      // the text it is.
      ValueKind kind = KindOfCode(t.code);
      for (std::size_t k = 1; k < tags.size() && k <= 3; ++k) {
        ValueKind kk = KindOfCode(tags[k].code);
        if (ValueFitsCode(tags[k].code, tags[k].value)) continue;
        if (kk == ValueKind::kHandle || kk == ValueKind::kBinary) {
          kind = ValueKind::kText;
          continue;
        }
        if (kk == ValueKind::kText) continue;
        error_ = DxfError{tags[k].line + 1, MisfitMessage(tags[k].code, tags[k].value, Type(r))};
        return;
      }
      switch (kind) {
        case ValueKind::kDouble:
          if (t.code == 10 && tags.size() >= 3) {
            AcGePoint3d p(t.AsDouble(), tags[2].AsDouble(), tags.size() >= 4 && tags[3].code == 30 ? tags[3].AsDouble() : 0.0);
            value = p;
          } else {
            value = t.AsDouble();
          }
          break;
        case ValueKind::kInt16:
        case ValueKind::kInt32:
        case ValueKind::kInt64:
        case ValueKind::kBool:
          value = t.AsInt();
          break;
        case ValueKind::kHandle:
          value = AcDbHandle(t.AsHandle());
          break;
        default:
          value = Decode(t.value);
          break;
      }
      // Angles of the header are degrees in the file, radians in the database.
      if (Type(r) == "$ANGBASE" && std::holds_alternative<double>(value))
        value = DegreesToRadians(std::get<double>(value));
      (void)db_.setHeaderVariable(name.c_str(), value);
    }
  }

  // ---- tables ----

  template <typename T>
  T* OpenForWrite(AcDbObjectId id) {
    T* obj = nullptr;
    auto it = open_.find(id);
    if (it != open_.end()) return T::cast(it->second);
    if (acdbOpenObject(obj, id, AcDb::kForWrite) != Acad::eOk) return nullptr;
    open_[id] = obj;
    return obj;
  }

  void CloseAll() {
    for (auto& [id, obj] : open_) (void)obj->close();
    open_.clear();
  }

  AcDbSymbolTable* MakeTable(std::string_view name) {
    if (name == "BLOCK_RECORD") return new AcDbBlockTable;
    if (name == "LAYER") return new AcDbLayerTable;
    if (name == "STYLE") return new AcDbTextStyleTable;
    return nullptr;
  }

  std::size_t BindTable(std::size_t start) {
    const auto& records = src_.structure.records;
    const Record& head = records[start];
    std::string_view name = RecordName(src_.text, head);
    AcDbObject* table = MakeTable(name);
    AcDbObjectId table_id;
    if (table) {
      table_id = Add(table, start);
      if (!table_id.isNull()) open_[table_id] = table;
    } else {
      auto* opaque = new AcDbOpaqueObject(L"TABLE");
      table_id = Add(opaque, start);
      if (!table_id.isNull()) (void)opaque->close();
    }
    std::size_t i = start + 1;
    for (; i < records.size() && records[i].kind == RecordKind::kTableEntry && !error_; ++i)
      BindTableEntry(i, name, table_id);
    if (i < records.size() && records[i].kind == RecordKind::kTableEnd) ++i;
    return i;
  }

  void BindTableEntry(std::size_t i, std::string_view table, AcDbObjectId table_id) {
    const Record& r = src_.structure.records[i];
    std::vector<Tag> tags = Tags(i);
    AcDbSymbolTableRecord* rec = nullptr;
    if (table == "BLOCK_RECORD" && Type(r) == "BLOCK_RECORD") rec = new AcDbBlockTableRecord;
    if (table == "LAYER" && Type(r) == "LAYER") rec = new AcDbLayerTableRecord;
    if (table == "STYLE" && Type(r) == "STYLE") rec = new AcDbTextStyleTableRecord;
    auto* table_obj = table_id.isNull() ? nullptr : OpenForWrite<AcDbSymbolTable>(table_id);
    if (rec && table_obj) {
      const ClassSpec* spec = FindClass(Type(r));
      std::wstring name;
      int flags = 0, color = 7;
      if (spec) {
        FieldMap map(*spec, tags);
        if (!Readable(map, r)) {
          delete rec;
          return;
        }
        name = Decode(map.Text(FieldId::kName));
        flags = static_cast<int>(map.Int(FieldId::kFlags));
        color = static_cast<int>(map.Int(FieldId::kColor));
      } else {
        for (const Tag& t : tags)
          if (t.code == 2) {
            name = Decode(t.value);
            break;
          }
        for (const Tag& t : tags)
          if (t.code == 70) {
            flags = static_cast<int>(t.AsInt());
            break;
          }
      }
      if (!name.empty() && !table_obj->has(name.c_str())) {
        AcDbObjectId id = Add(rec, i);
        if (!id.isNull()) {
          (void)rec->setName(name.c_str());
          (void)rec->setIsDependent(flags & 16);
          if (auto* layer = AcDbLayerTableRecord::cast(rec)) {
            (void)layer->setIsFrozen(flags & 1);
            (void)layer->setIsLocked(flags & 4);
            (void)layer->setIsOff(color < 0);
            int index = std::abs(color);
            if (index >= 1 && index <= 255) (void)layer->setColorIndex(static_cast<Adesk::Int16>(index));
          }
          // A name the table takes ignoring case was refused above; add
          // cannot fail otherwise for a record just made.
          (void)table_obj->add(rec);
          (void)rec->close();
          return;
        }
        return;
      }
      delete rec;
      Unfixed(AuditCode::kBadTableRecord, r,
              name.empty() ? std::string(Type(r)) + " without a name is kept as it is"
                           : std::string(Type(r)) + " \"" + sb::ToUtf8(name) +
                                 "\" repeats a name of its table and is kept as it is");
    } else {
      delete rec;
    }
    AddOpaqueObject(i, table_id);
  }

  void AddOpaqueObject(std::size_t i, AcDbObjectId owner) {
    const Record& r = src_.structure.records[i];
    auto* obj = new AcDbOpaqueObject(Decode(Type(r)));
    AcDbObjectId id = Add(obj, i);
    if (id.isNull()) return;
    if (!owner.isNull()) (void)obj->setOwnerId(owner);
    (void)obj->close();
  }

  // ---- blocks ----

  // R12 has no block record table: the block table and its records are made
  // here, with new handles.
  void EnsureBlockTable() {
    if (db_.blockTableId().isNull()) (void)MakeOpen<AcDbBlockTable>();
  }

  // A new object of the database that the file implies without stating it,
  // open for write until the binding ends; null when the database refuses it.
  template <typename T>
  T* MakeOpen() {
    auto* obj = new T;
    AcDbObjectId id;
    if (db_.addAcDbObject(id, obj) != Acad::eOk) {
      delete obj;
      return nullptr;
    }
    open_[id] = obj;
    return obj;
  }

  AcDbBlockTable* BlockTable() { return OpenForWrite<AcDbBlockTable>(db_.blockTableId()); }

  // The layer "0" every drawing has, which some files leave out: with it
  // their entities are on their layer. A file without a layer table (the
  // tables come before the blocks and entities) gets the table too, so that
  // a new layer has one to go in. Neither is written unless a new layer is.
  void EnsureLayerTable() {
    if (layers_checked_) return;
    layers_checked_ = true;
    if (db_.layerTableId().isNull()) {
      for (const Record& r : src_.structure.records)
        if (r.kind == RecordKind::kTableStart && RecordName(src_.text, r) == "LAYER") return;
      if (!MakeOpen<AcDbLayerTable>()) return;
    }
    auto* table = OpenForWrite<AcDbLayerTable>(db_.layerTableId());
    if (!table || table->has(L"0")) return;
    auto* zero = new AcDbLayerTableRecord;
    if (zero->setName(L"0") != Acad::eOk || table->add(zero) != Acad::eOk) {
      delete zero;
      return;
    }
    src_.implied_layer_zero = zero->objectId();
    (void)zero->close();
  }

  static std::wstring CanonicalBlockName(std::wstring name) {
    // R12 files name the spaces $MODEL_SPACE and $PAPER_SPACE (any case).
    std::wstring upper = name;
    for (auto& c : upper) c = static_cast<wchar_t>(std::towupper(c));
    if (upper == L"$MODEL_SPACE" || upper == L"*MODEL_SPACE") return ACDB_MODEL_SPACE;
    if (upper == L"$PAPER_SPACE" || upper == L"*PAPER_SPACE") return ACDB_PAPER_SPACE;
    return name;
  }

  // Every block has its record before any block's entities are read, so a
  // reference may name a block defined further down the file.
  void PrepareBlocks(std::size_t section) {
    const auto& records = src_.structure.records;
    for (std::size_t i = section + 1; i < records.size() && records[i].kind != RecordKind::kSectionEnd; ++i) {
      if (records[i].kind != RecordKind::kBlockBegin) continue;
      std::vector<Tag> tags = Tags(i);
      FieldMap map(*FindClass("BLOCK"), tags);
      std::wstring name = CanonicalBlockName(Decode(map.Text(FieldId::kName)));
      if (!BlockRecordOf(StatedOwner(tags), name).isNull() || name.empty()) continue;
      if (!src_.r12)
        Fixed(AuditCode::kBlockRecordMissing, records[i],
              "block \"" + sb::ToUtf8(name) + "\" has no block record; one is made");
      AcDbBlockTable* table = BlockTable();
      auto* btr = new AcDbBlockTableRecord;
      AcDbObjectId id;
      if (!table || db_.addAcDbObject(id, btr) != Acad::eOk) {
        delete btr;
        continue;
      }
      // A name the table refuses (a NUL in it, say) leaves the block to be
      // kept as its records: the record made for it goes again.
      // A name like "*U" asks the table for the next anonymous name: once
      // the record is in, it gets the file's own name again.
      if (name.find(L'\0') != std::wstring::npos || btr->setName(name.c_str()) != Acad::eOk ||
          table->add(btr) != Acad::eOk || (btr->name() != name && btr->setName(name.c_str()) != Acad::eOk)) {
        (void)btr->erase();
        (void)btr->close();
        continue;
      }
      open_[id] = btr;
    }
  }

  // The record a BLOCK names as its owner, or else the one of its name.
  AcDbObjectId BlockRecordOf(std::uint64_t owner, const std::wstring& name) {
    AcDbObjectId id;
    if (!src_.r12 && owner) {
      id = IdOf(owner);
      if (!id.isNull() && id.objectClass() && id.objectClass()->isDerivedFrom(AcDbBlockTableRecord::desc()))
        return id;
      id = AcDbObjectId();
    }
    AcDbBlockTable* table = BlockTable();
    if (table && !name.empty()) (void)table->getAt(name.c_str(), id);
    return id;
  }

  std::size_t BindBlock(std::size_t start) {
    const auto& records = src_.structure.records;
    const Record& begin = records[start];
    std::vector<Tag> tags = Tags(start);
    FieldMap map(*FindClass("BLOCK"), tags);
    if (!Readable(map, begin)) return records.size();
    std::wstring name = CanonicalBlockName(Decode(map.Text(FieldId::kName)));
    int flags = static_cast<int>(map.Int(FieldId::kFlags));
    AcDbObjectId btr_id = BlockRecordOf(StatedOwner(tags), name);
    AcDbBlockTableRecord* btr = btr_id.isNull() ? nullptr : OpenForWrite<AcDbBlockTableRecord>(btr_id);
    std::uint32_t end_index = ObjectSource::kNone;
    std::size_t i = start + 1;
    if (btr) {
      (void)btr->setIsAnonymous(flags & 1);
      (void)btr->setIsFromExternalReference(flags & (4 | 8));
      (void)btr->setIsFromOverlayReference(flags & 8);
      (void)btr->setIsDependent(flags & 16);
      (void)btr->setOrigin({map.Double(FieldId::kBaseX), map.Double(FieldId::kBaseY), map.Double(FieldId::kBaseZ)});
      std::wstring path = Decode(map.Text(FieldId::kXrefPath));
      if (!path.empty()) (void)btr->setPathName(path.c_str());
      i = BindEntities(i, SpaceContainer::kBlock, btr_id);
    } else {
      Unfixed(AuditCode::kBadTableRecord, begin, "block without a usable name is kept as it is");
      while (i < records.size() && records[i].kind == RecordKind::kEntity) ++i;
    }
    if (i < records.size() && records[i].kind == RecordKind::kBlockEnd) end_index = static_cast<std::uint32_t>(i++);
    if (btr) {
      // The block record keeps its BLOCK_RECORD entry (none in R12) in its
      // index, its BLOCK and its ENDBLK in a block source.
      auto source = std::make_unique<BlockSource>();
      source->block_begin = static_cast<std::uint32_t>(start);
      source->block_end = end_index;
      btr->setFileRecord(std::move(source));
    }
    return i;
  }

  // ---- entities ----

  AcDbObjectId SpaceFor(const Record& r, const std::vector<Tag>& tags) {
    bool paper = false;
    for (const Tag& t : tags)
      if (t.code == 67) {
        paper = t.AsInt() == 1;
        break;
      }
    AcDbObjectId id;
    std::uint64_t owner = StatedOwner(tags);
    if (!src_.r12 && owner) {
      id = IdOf(owner);
      if (!id.isNull() && id.objectClass() && id.objectClass()->isDerivedFrom(AcDbBlockTableRecord::desc()))
        return id;
    }
    id = paper ? db_.paperSpaceId() : db_.modelSpaceId();
    // R13 and R14 place an entity of the ENTITIES section by its space flag
    // alone; from R2000 on it names its owner.
    std::string where = std::string("; it is placed in ") + (paper ? "paper" : "model") + " space";
    if (owner && !src_.r12)
      Fixed(AuditCode::kOwnerNotFound, r,
            std::string(Type(r)) + " names owner " + FormatHandle(owner) + ", which is no block record" + where);
    else if (src_.layouts)
      Fixed(AuditCode::kOwnerNotFound, r, std::string(Type(r)) + " names no owner" + where);
    if (id.isNull()) id = MakeSpace(paper);
    return id;
  }

  // A drawing that lacks a space gets one (R12 files may omit the blocks).
  AcDbObjectId MakeSpace(bool paper) {
    AcDbBlockTable* table = BlockTable();
    if (!table) return {};
    auto* btr = new AcDbBlockTableRecord;
    AcDbObjectId id;
    if (db_.addAcDbObject(id, btr) != Acad::eOk) {
      delete btr;
      return {};
    }
    (void)btr->setName(paper ? ACDB_PAPER_SPACE : ACDB_MODEL_SPACE);
    if (table->add(btr) != Acad::eOk) {
      (void)btr->close();
      return {};
    }
    // The file implies it without writing it: it is no new block to write.
    btr->setFileRecord(std::make_unique<BlockSource>());
    open_[id] = btr;
    return id;
  }

  // The attribute table's checks on a record, each failure a finding: the
  // checks that failed, for the caller to decide how the object is kept.
  std::vector<Check> Checked(const FieldMap& map, const Record& r) {
    std::vector<Check> failed;
    auto exists = [this](Check check, std::string_view raw) {
      if (check == Check::kLayerExists) return !LayerId(raw).isNull();
      return !BlockNamed(raw).isNull();
    };
    for (const FieldSpec* f : FailedChecks(map, exists)) {
      if (std::find(failed.begin(), failed.end(), f->check) != failed.end()) continue;
      failed.push_back(f->check);
      std::string value = sb::ToUtf8(Decode(map.Text(f->id)));
      switch (f->check) {
        case Check::kLayerExists:
          Unfixed(AuditCode::kLayerNotFound, r,
                  std::string(Type(r)) + " is on layer \"" + value + "\", which the layer table lacks");
          break;
        case Check::kBlockExists:
          Unfixed(AuditCode::kBlockNotFound, r,
                  std::string(Type(r)) + " names block \"" + value + "\", which does not exist; kept as it is");
          break;
        case Check::kNonZero:
          Unfixed(AuditCode::kZeroScale, r, std::string(Type(r)) + " is scaled by zero; kept as it is");
          break;
        default:
          break;
      }
    }
    return failed;
  }

  // Puts the entity on its layer; a layer the table lacks was reported by
  // Checked, and the entity then stays on none.
  void SetLayer(AcDbEntity* ent, const FieldMap& map, const Record&) {
    AcDbObjectId id = LayerId(map.Text(FieldId::kLayer));
    if (!id.isNull()) (void)ent->setLayer(id, false, true);
  }

  // The text style a text names (a record of the style table, found ignoring
  // case); null for a name the table lacks, which the text then keeps only
  // in its tags.
  AcDbObjectId StyleId(std::string_view raw) { return RecordNamed(style_cache_, db_.textStyleTableId(), raw); }
  AcDbObjectId LayerId(std::string_view raw) { return RecordNamed(layer_cache_, db_.layerTableId(), raw); }

  using NameCache = RawNameCache;

  AcDbObjectId RecordNamed(NameCache& cache, AcDbObjectId table_id, std::string_view raw) {
    auto it = cache.find(raw);
    if (it != cache.end()) return it->second;
    AcDbObjectId id;
    AcDbSymbolTable* table = OpenForWrite<AcDbSymbolTable>(table_id);
    if (table) (void)table->getAt(Decode(raw).c_str(), id);
    cache.emplace(std::string(raw), id);
    return id;
  }

  // Binds the entities from `i` on until the end of the block or section.
  // Their records are read apart from the database, a long run on several
  // processors (see entity_preparer.h); objects are made resident in file
  // order, so handles, owners' lists and findings come out as one pass
  // gives them.
  std::size_t BindEntities(std::size_t i, SpaceContainer where, AcDbObjectId block = {}) {
    const auto& records = src_.structure.records;
    std::size_t end = i;
    while (end < records.size() && records[end].kind == RecordKind::kEntity) ++end;
    constexpr std::size_t kRunForHelpers = 16384;
    unsigned threads = end - i >= kRunForHelpers ? std::min(sb::UsableProcessors(), 8u) : 1;
    PreparedRun run(src_.text, records, src_.codec, i, end, threads);
    while (i < end && !error_) {
      PreparedEntity& p = run.At(i);
      AcDbObjectId owner = where == SpaceContainer::kBlock ? block : SpaceFor(records[i], p.tags);
      switch (p.type) {
        case EntityType::kInsert: i = BindInsert(i, p, owner, run); break;
        case EntityType::kPolyline: i = BindWithVertices(i, p, owner); break;
        case EntityType::kAttdef: BindAttdef(i, p, owner), ++i; break;
        default:
          if (p.type == EntityType::kAttrib)
            Unfixed(AuditCode::kStrayAttribute, records[i], "ATTRIB outside any block reference is kept as it is");
          BindOpaqueEntity(i, p, owner, i);
          ++i;
      }
    }
    return i;
  }

  bool Append(AcDbObjectId owner, AcDbEntity* ent) {
    auto* btr = owner.isNull() ? nullptr : OpenForWrite<AcDbBlockTableRecord>(owner);
    return btr && btr->appendAcDbEntity(ent) == Acad::eOk;
  }

  void BindOpaqueEntity(std::size_t i, const PreparedEntity& p, AcDbObjectId owner, std::size_t last,
                        bool checked = false) {
    const Record& r = src_.structure.records[i];
    // Kept by its layer and space alone, as any entity's table reads them.
    std::optional<FieldMap> own;
    if (&p.map->spec() != &AnyEntityClass()) own.emplace(AnyEntityClass(), p.tags);
    const FieldMap& map = own ? *own : *p.map;
    if (!Readable(map.Unreadable(), r)) return;
    auto* ent = new AcDbOpaqueEntity(Decode(Type(r)));
    AcDbObjectId id = Add(ent, i, static_cast<std::uint32_t>(last));
    if (id.isNull()) return;
    if (!checked) (void)Checked(map, r);
    SetLayer(ent, map, r);
    (void)Append(owner, ent);
    (void)ent->close();
  }

  // POLYLINE and its VERTEX records up to SEQEND: one opaque entity.
  std::size_t BindWithVertices(std::size_t i, const PreparedEntity& p, AcDbObjectId owner) {
    const auto& records = src_.structure.records;
    std::size_t j = i + 1;
    while (j < records.size() && records[j].kind == RecordKind::kEntity && Type(records[j]) == "VERTEX") ++j;
    std::size_t last = j - 1;
    if (j < records.size() && records[j].kind == RecordKind::kEntity && Type(records[j]) == "SEQEND")
      last = j++;
    else if (j > i + 1)
      Fixed(AuditCode::kSequenceNotClosed, records[i], "POLYLINE vertices end without SEQEND");
    BindOpaqueEntity(i, p, owner, last);
    return j;
  }

  std::size_t BindInsert(std::size_t i, const PreparedEntity& p, AcDbObjectId owner, PreparedRun& run) {
    const auto& records = src_.structure.records;
    const Record& r = records[i];
    const FieldMap& map = *p.map;
    if (!Readable(p.unreadable, r)) return records.size();
    const InsertValues& v = p.insert;
    // Its attributes and SEQEND follow it.
    std::size_t j = i + 1;
    while (j < records.size() && records[j].kind == RecordKind::kEntity && Type(records[j]) == "ATTRIB") ++j;
    std::size_t seqend = ObjectSource::kNone;
    if (j < records.size() && records[j].kind == RecordKind::kEntity && Type(records[j]) == "SEQEND" &&
        (j > i + 1 || map.Int(FieldId::kAttribsFollow) == 1))
      seqend = j++;
    else if (j > i + 1)
      Fixed(AuditCode::kSequenceNotClosed, r, "attributes of INSERT end without SEQEND");
    if (j == i + 1 + (seqend != ObjectSource::kNone ? 1 : 0) && map.Int(FieldId::kAttribsFollow) == 1)
      Unfixed(AuditCode::kAttribsFollowWithout, r, "INSERT says attributes follow (66 = 1) but none do; kept as it is");

    std::vector<Check> failed = Checked(map, r);
    AcDbObjectId block = BlockNamed(map.Text(FieldId::kBlockName));
    bool holdable = std::find(failed.begin(), failed.end(), Check::kBlockExists) == failed.end() &&
                    std::find(failed.begin(), failed.end(), Check::kNonZero) == failed.end() && !block.isNull();
    if (!holdable) {
      // Kept whole, attributes included, as one opaque entity (its findings
      // are made; the opaque entity adds none of its own).
      BindOpaqueEntity(i, p, owner, j - 1, /*checked=*/true);
      return j;
    }
    AcDbBlockReference* ref = v.minsert ? new AcDbMInsertBlock : new AcDbBlockReference;
    AcDbObjectId id = Add(ref, i, static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(seqend));
    if (id.isNull()) return j;
    SetLayer(ref, map, r);
    (void)ref->setBlockTableRecord(block);
    (void)ref->setNormal(v.normal);
    (void)ref->setPosition(v.position);
    (void)ref->setRotation(v.rotation);
    (void)ref->setScaleFactors(v.scale);
    if (auto* m = AcDbMInsertBlock::cast(ref)) {
      if (v.columns >= 1) (void)m->setColumns(static_cast<Adesk::UInt16>(v.columns));
      if (v.rows >= 1) (void)m->setRows(static_cast<Adesk::UInt16>(v.rows));
      (void)m->setColumnSpacing(v.column_spacing);
      (void)m->setRowSpacing(v.row_spacing);
    }
    (void)Append(owner, ref);
    for (std::size_t k = i + 1; k < j; ++k) {
      if (k == seqend) break;
      BindAttrib(k, run.At(k), ref);
    }
    (void)ref->close();
    return j;
  }

  // The block a reference names, looked up once per name as the file writes
  // it: a drawing names the same few blocks hundreds of thousands of times.
  // A name that names none is asked again (a space may be made later).
  AcDbObjectId BlockNamed(std::string_view raw) {
    auto it = block_cache_.find(raw);
    if (it != block_cache_.end()) return it->second;
    AcDbObjectId block;
    AcDbBlockTable* table = BlockTable();
    std::wstring name = CanonicalBlockName(Decode(raw));
    if (table && !name.empty()) (void)table->getAt(name.c_str(), block);
    if (!block.isNull()) block_cache_.emplace(std::string(raw), block);
    return block;
  }

  // The object prepared for an attribute or definition, made resident.
  template <typename T>
  T* AddText(std::size_t i, PreparedEntity& p) {
    const Record& r = src_.structure.records[i];
    if (!Readable(p.unreadable, r) || !p.text) return nullptr;
    T* text = T::cast(p.text.get());
    if (!text) return nullptr;
    p.text.release();  // Add owns it from here, and deletes it when it cannot be added
    if (Add(text, i).isNull()) return nullptr;
    (void)Checked(*p.map, r);
    SetLayer(text, *p.map, r);
    if (AcDbObjectId style = StyleId(p.map->Text(FieldId::kStyle)); !style.isNull()) (void)text->setTextStyle(style);
    return text;
  }

  void BindAttrib(std::size_t k, PreparedEntity& p, AcDbBlockReference* ref) {
    if (auto* att = AddText<AcDbAttribute>(k, p)) {
      (void)ref->appendAttribute(att);
      (void)att->close();
    }
  }

  void BindAttdef(std::size_t i, PreparedEntity& p, AcDbObjectId owner) {
    if (auto* def = AddText<AcDbAttributeDefinition>(i, p)) {
      (void)Append(owner, def);
      (void)def->close();
    }
  }

  // ---- objects ----

  void BindObject(std::size_t i) {
    const Record& r = src_.structure.records[i];
    std::vector<Tag> tags = Tags(i);
    std::uint64_t stated = StatedOwner(tags);
    AcDbObjectId owner;
    if (stated) (void)db_.getAcDbObjectId(owner, true, AcDbHandle(stated));
    if (Type(r) == "LAYOUT") {
      FieldMap map(*FindClass("LAYOUT"), tags);
      if (!Readable(map, r)) return;
      auto* layout = new AcDbLayout;
      AcDbObjectId id = Add(layout, i);
      if (id.isNull()) return;
      std::wstring name = Decode(map.Text(FieldId::kLayoutName));
      if (!name.empty()) (void)layout->setLayoutName(name.c_str());
      (void)layout->setTabOrder(static_cast<int>(map.Int(FieldId::kTabOrder)));
      AcDbObjectId block = IdOf(map.Handle(FieldId::kLayoutBlockRecord));
      if (!block.isNull())
        (void)layout->setBlockTableRecordId(block);
      else
        Unfixed(AuditCode::kLayoutBlockNotFound, r,
                "layout \"" + sb::ToUtf8(name) + "\" names no block record");
      layouts_.emplace_back(id, block);
      if (!owner.isNull()) (void)layout->setOwnerId(owner);
      (void)layout->close();
      Recycle(std::move(tags));
      return;
    }
    Recycle(std::move(tags));
    AddOpaqueObject(i, owner);
    if (stated) objects_with_owner_.emplace_back(owner, static_cast<std::uint32_t>(i));
  }

  void LinkLayouts() {
    for (auto& [layout, block] : layouts_) {
      if (block.isNull()) continue;
      auto* btr = OpenForWrite<AcDbBlockTableRecord>(block);
      if (btr) (void)btr->setLayoutId(layout);
    }
    // Owners of objects named before they were read must exist by now.
    for (auto& [owner, index] : objects_with_owner_) {
      const Record& r = src_.structure.records[index];
      if (!owner.isValid())
        Unfixed(AuditCode::kObjectOwnerNotFound, r,
                std::string(Type(r)) + " names owner " + FormatHandle(owner.handle().value()) +
                    ", which does not exist");
    }
  }

  DrawingSource& src_;
  AcDbDatabase& db_;
  AuditReport& audit_;
  std::optional<DxfError> error_;  // a value the database needs reads as none
  bool layers_checked_ = false;
  std::unordered_map<AcDbObjectId, AcDbObject*, AcDbObjectIdHash> open_;
  NameCache layer_cache_;
  NameCache style_cache_;
  NameCache block_cache_;
  std::vector<std::vector<Tag>> spare_;
  std::vector<std::pair<AcDbObjectId, AcDbObjectId>> layouts_;
  std::vector<std::pair<AcDbObjectId, std::uint32_t>> objects_with_owner_;
};

}  // namespace

DxfStatus Bind(DrawingSource& source, AcDbDatabase& db, AuditReport& audit) {
  DxfStatus bound = Binder(source, db, audit).Run();
  std::sort(source.renumbered.begin(), source.renumbered.end());  // the writer looks records up in it
  return bound;
}

}  // namespace sb::cad::dxf
