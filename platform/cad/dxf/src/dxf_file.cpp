#include "cad/dxf/dxf_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>

#include "base/file_names.h"
#include "base/files/atomic_replace.h"
#include "base/text.h"
#include "base/trace.h"
#include "binder.h"
#include "writer.h"

namespace cad::dxf {

namespace {

struct VersionInfo {
  std::string acadver = "AC1009";  // a file without one is R12, as hosts read it
  std::size_t line = 0;
  std::string codepage = "ANSI_1252";
};

VersionInfo FindVersion(std::string_view text, const Structure& s) {
  VersionInfo v;
  for (const Record& r : s.records) {
    if (r.kind != RecordKind::kHeaderVar) continue;
    if (r.type(text) != "$ACADVER" && r.type(text) != "$DWGCODEPAGE") continue;
    auto tags = RecordTags(text, r);
    if (tags.size() < 2) continue;
    std::string value(tags[1].value);
    while (!value.empty() && value.back() == ' ') value.pop_back();
    if (r.type(text) == "$ACADVER") {
      v.acadver = value;
      v.line = tags[1].line + 1;
    } else {
      v.codepage = value;
    }
  }
  return v;
}

bool Supported(std::string_view v) {
  for (const char* known : {"AC1009", "AC1012", "AC1014", "AC1015", "AC1018", "AC1021", "AC1024", "AC1027", "AC1032"})
    if (v == known) return true;
  return false;
}

}  // namespace

ReadResult ReadDxf(std::string text) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point t0 = Clock::now();
  ReadResult result;
  auto source = std::make_unique<DrawingSource>();
  source->text = std::move(text);
  if (!GroupRecords(source->text, source->structure, result.error)) return result;
  const Clock::time_point t1 = Clock::now();
  VersionInfo v = FindVersion(source->text, source->structure);
  if (!Supported(v.acadver)) {
    result.error = DxfError{v.line, "expected a drawing version AC1009 (R12), AC1012 (R13), AC1014 (R14) or AC1015 to "
                                    "AC1032 (R2000 to R2018), found \"" + v.acadver.substr(0, 20) + "\""};
    return result;
  }
  source->acadver = v.acadver;
  source->r12 = v.acadver == "AC1009";
  source->layouts = v.acadver >= "AC1015";
  source->codec = TextCodec::ForDrawing(v.acadver >= "AC1021", v.codepage);
  source->style = TagStyle{source->structure.crlf, source->structure.padded_codes, source->structure.lower_hex};
  auto db = std::make_unique<AcDbDatabase>(false);
  DrawingSource* src = source.get();
  db->setFileRecord(std::move(source));
  result.audit.fixed = std::move(src->structure.repairs);
  if (auto e = Bind(*src, *db, result.audit)) {
    result.error = std::move(*e);
    result.audit = {};
    return result;
  }
  db->clearModified();
  SB_TRACE("dxf", "read %s, %zu records, %zu fixed and %zu unfixed findings; grouping %.0f ms, binding %.0f ms",
           src->acadver.c_str(), src->structure.records.size(), result.audit.fixed.size(),
           result.audit.unfixed.size(), std::chrono::duration<double, std::milli>(t1 - t0).count(),
           std::chrono::duration<double, std::milli>(Clock::now() - t1).count());
  result.database = std::move(db);
  return result;
}

namespace {

// The whole file in memory, refused over the size limit before it is read.
std::optional<DxfError> ReadWholeFile(const std::filesystem::path& file, std::string& text) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return DxfError{0, "cannot open " + file.string() + ": " + std::strerror(errno)};
  if (!S_ISREG(st.st_mode)) return DxfError{0, "cannot open " + file.string() + ": not a regular file"};
  if (static_cast<std::size_t>(st.st_size) > kMaxFileSize)
    return DxfError{0, file.string() + " is " + std::to_string(st.st_size) + " bytes; drawings larger than " +
                           std::to_string(kMaxFileSize) + " bytes are not read"};
  std::ifstream in(file, std::ios::binary);
  text.assign(static_cast<std::size_t>(st.st_size), '\0');
  if (!in || !in.read(text.data(), static_cast<std::streamsize>(text.size())))
    return DxfError{0, "cannot read " + file.string() + ": " + std::strerror(errno)};
  return std::nullopt;
}

}  // namespace

ReadResult ReadDxfFile(const std::filesystem::path& file) {
  std::string text;
  if (auto e = ReadWholeFile(file, text)) {
    ReadResult result;
    result.error = *e;
    return result;
  }
  ReadResult result = ReadDxf(std::move(text));
  if (result.database) result.database->setFilename(sb::WideFromPath(file));
  return result;
}

std::optional<DxfError> WriteDxf(AcDbDatabase& db, std::string& text) {
  text.clear();
  return WriteDrawing(db, [&text](std::string_view piece) -> std::optional<DxfError> {
    text.append(piece);
    return std::nullopt;
  });
}

std::optional<DxfError> SaveDxfFile(AcDbDatabase& db, const std::filesystem::path& file) {
  using Clock = std::chrono::steady_clock;
  auto ms = [](Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
  };
  auto t0 = Clock::now();
  auto failed = [](const sb::Status& s) { return std::optional<DxfError>(DxfError{0, sb::ToUtf8(s.message())}); };
  sb::AtomicReplace out(file, {.mode = sb::ReplaceOptions::Mode::kKeepTarget, .keep_backup = true});
  if (auto s = out.Open(); !s) return failed(s);
  WrittenRecords written;
  auto sink = [&](std::string_view piece) { auto s = out.Write(piece); return s ? std::nullopt : failed(s); };
  if (auto e = WriteDrawing(db, sink, &written)) return e;
  auto t1 = Clock::now();
  if (auto s = out.Commit(); !s) return failed(s);
  auto t2 = Clock::now();
  struct Trace {
    Clock::time_point t0, t1, t2;
    decltype(ms)& f;
    ~Trace() {
      SB_TRACE("dxf", "save: write %.0f ms, flush and rename %.0f ms, rebase %.0f ms", f(t0, t1), f(t1, t2),
               f(t2, Clock::now()));
    }
  } trace{t0, t1, t2, ms};
  db.setFilename(sb::WideFromPath(file));
  // The saved file becomes the source. The old text goes first, so that a
  // save never holds two copies of the drawing.
  auto* src = dynamic_cast<DrawingSource*>(db.fileRecord());
  std::string().swap(src->text);  // assigning an empty string would keep the buffer
  std::string text;
  std::optional<DxfError> e = ReadWholeFile(file, text);
  if (!e && Rebase(db, std::move(text), std::move(written))) return std::nullopt;
  db.setFileRecord(nullptr);
  return DxfError{0, "saved " + file.string() + ", but cannot go on from the saved file" +
                         (e ? ": " + e->message : std::string())};
}

AuditReport AuditDatabase(const AcDbDatabase& db) {
  AuditReport report;
  (void)SettleSource(db);  // lines are named from the records; none when it fails
  auto line_of = [](const AcDbObject& obj) -> std::uint32_t {
    ObjectSource s = SourceOf(obj);
    const DrawingSource* d = obj.database() ? SourceOf(*obj.database()) : nullptr;
    if (!d || s.record >= d->structure.records.size()) return 0;
    return d->structure.records[s.record].line;
  };
  for (const AcDbObjectId& id : db.objectIds()) {
    if (id.isErased()) continue;
    AcDbObject* obj = nullptr;
    if (acdbOpenAcDbObject(obj, id, AcDb::kForRead) != Acad::eOk) continue;
    std::string handle = id.handle().asciiText();
    if (auto* ent = AcDbEntity::cast(obj)) {
      AcDbObjectId owner = ent->ownerId();
      if (owner.isNull() || !owner.isValid() || owner.isErased())
        report.unfixed.push_back({AuditCode::kOwnerNotFound, line_of(*obj), "entity " + handle + " has no owner"});
      if (ent->layerId().isNull() || ent->layerId().isErased())
        report.unfixed.push_back({AuditCode::kLayerNotFound, line_of(*obj), "entity " + handle + " is on no layer"});
      if (auto* ref = AcDbBlockReference::cast(obj)) {
        AcDbObjectId b = ref->blockTableRecord();
        if (b.isNull() || !b.isValid() || b.isErased())
          report.unfixed.push_back({AuditCode::kBlockNotFound, line_of(*obj), "reference " + handle + " names no block"});
      }
      if (AcDbAttribute::cast(obj)) {
        const AcRxClass* c = owner.objectClass();
        if (!c || !c->isDerivedFrom(AcDbBlockReference::desc()))
          report.unfixed.push_back(
              {AuditCode::kStrayAttribute, line_of(*obj), "attribute " + handle + " belongs to no reference"});
      }
    }
    (void)obj->close();
  }
  AuditBlockNesting(db, line_of, report);
  return report;
}

}  // namespace cad::dxf
