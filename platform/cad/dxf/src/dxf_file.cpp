#include "cad/dxf/dxf_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>

#include "base/file_names.h"
#include "base/files/atomic_replace.h"
#include "base/files/unique_fd.h"
#include "base/text.h"
#include "base/trace.h"
#include "binder.h"
#include "cad/dxf/binary_form.h"
#include "writer.h"

namespace sb::cad::dxf {

namespace {

struct VersionInfo {
  std::string acadver = "AC1009";  // a file without one is R12, as hosts read it
  // Stays 0 when the drawing states no version.
  std::size_t line = 0;
  std::string codepage = "ANSI_1252";
};

// Goes through all records and lets a later variable replace an earlier one. A variable that has
// no value tag leaves the default in place.
VersionInfo FindVersion(std::string_view text, const Structure& s) {
  VersionInfo v;
  for (const Record& r : s.records) {
    if (r.kind != RecordKind::kHeaderVar) continue;
    if (r.type(text) != "$ACADVER" && r.type(text) != "$DWGCODEPAGE") continue;
    auto tags = RecordTags(text, r);
    if (tags.size() < 2) continue;
    // Trailing spaces are dropped, since the version is compared as a whole: "AC1015 " must match
    // "AC1015".
    std::string value(tags[1].value);
    while (!value.empty() && value.back() == ' ') value.pop_back();
    if (r.type(text) == "$ACADVER") {
      v.acadver = value;
      // A tag's line is that of its group code; the value stands on the next one.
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

namespace {

// A binary file's findings and errors name bytes of the file, not lines of
// the tag text it was read as.
ReadResult PlaceInBinary(std::string_view bytes, ReadResult result) {
  std::vector<AuditFinding*> findings;
  DxfError error = result ? DxfError{} : result.error();
  if (result)
    for (auto* list : {&result->audit.fixed, &result->audit.unfixed})
      for (AuditFinding& f : *list)
        if (f.line) findings.push_back(&f);
  std::vector<std::size_t> lines;
  for (AuditFinding* f : findings) lines.push_back(f->line);
  if (error.line) lines.push_back(error.line);
  std::sort(lines.begin(), lines.end());
  std::vector<std::size_t> offsets = OffsetsOfLines(bytes, lines);
  auto offset_of = [&](std::size_t line) {
    return offsets[static_cast<std::size_t>(std::lower_bound(lines.begin(), lines.end(), line) - lines.begin())];
  };
  for (AuditFinding* f : findings) {
    f->offset = offset_of(f->line);
    f->line = 0;
  }
  if (!error.line) return result;
  error.offset = offset_of(error.line);
  error.line = 0;
  return error;
}

ReadResult ReadText(std::unique_ptr<DrawingSource> source) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point t0 = Clock::now();
  DxfError error;
  if (!GroupRecords(source->text, source->structure, error)) return error;
  const Clock::time_point t1 = Clock::now();
  VersionInfo v = FindVersion(source->text, source->structure);
  if (!Supported(v.acadver))
    return DxfError{v.line, "expected a drawing version AC1009 (R12), AC1012 (R13), AC1014 (R14) or AC1015 to "
                            "AC1032 (R2000 to R2018), found \"" + v.acadver.substr(0, 20) + "\""};
  source->acadver = v.acadver;
  source->r12 = v.acadver == "AC1009";
  source->layouts = v.acadver >= "AC1015";
  source->codec = TextCodec::ForDrawing(v.acadver >= "AC1021", v.codepage);
  source->style = TagStyle{source->structure.crlf, source->structure.padded_codes, source->structure.lower_hex};
  LoadedDrawing drawing;
  drawing.database = std::make_unique<AcDbDatabase>(false);
  AcDbDatabase& db = *drawing.database;
  DrawingSource* src = source.get();
  db.setFileRecord(std::move(source));
  drawing.audit.fixed = std::move(src->structure.repairs);
  if (DxfStatus bound = Bind(*src, db, drawing.audit); !bound) return bound.error();
  db.clearModified();
  SB_TRACE("dxf", "read %s%s, %zu records, %zu fixed and %zu unfixed findings; grouping %.0f ms, binding %.0f ms",
           src->acadver.c_str(), src->binary ? " (binary)" : "", src->structure.records.size(),
           drawing.audit.fixed.size(), drawing.audit.unfixed.size(),
           std::chrono::duration<double, std::milli>(t1 - t0).count(),
           std::chrono::duration<double, std::milli>(Clock::now() - t1).count());
  return drawing;
}

// The source of a drawing's bytes: its tag text, from a binary file read as
// such; the error where the binary form does not read.
sb::Result<std::unique_ptr<DrawingSource>, DxfError> SourceOfBytes(std::string& bytes) {
  auto source = std::make_unique<DrawingSource>();
  if (!IsBinaryDxf(bytes)) {
    source->text = std::move(bytes);
    return source;
  }
  source->binary = true;
  if (DxfStatus read = BinaryToText(bytes, source->text, source->one_byte_codes); !read.ok()) return read.error();
  return source;
}

}  // namespace

ReadResult ReadDxf(std::string bytes) {
  auto source = SourceOfBytes(bytes);
  if (!source.ok()) return source.error();
  bool binary = source.value()->binary;
  ReadResult result = ReadText(std::move(source.value()));
  return binary ? PlaceInBinary(bytes, std::move(result)) : std::move(result);
}

DxfForm FormOf(const AcDbDatabase& db) {
  const DrawingSource* src = SourceOf(db);
  return src && src->binary ? DxfForm::kBinary : DxfForm::kAscii;
}

namespace {

// The whole file in memory of our own, read at once, and refused over the
// size limit before it is read. A drawing keeps these bytes while it is open
// (what it did not change is written back from them), and they are not a
// mapping of the file on purpose: another program may truncate or rewrite
// the file in place while the drawing is open, and a mapping would then
// fault (SIGBUS) or hand the writer bytes the drawing was never read from.
// Reading costs one copy out of the page cache, a few hundredths of a
// second for the largest drawings. A save replaces the file by a new one
// (a new inode) and reads that back the same way.
DxfStatus ReadWholeFile(const std::filesystem::path& file, const sb::UniqueFd& fd, std::string& text) {
  struct stat st {};
  if (!fd || ::fstat(fd.get(), &st) != 0)
    return DxfError{0, "cannot open " + file.string() + ": " + std::strerror(errno)};
  if (!S_ISREG(st.st_mode)) return DxfError{0, "cannot open " + file.string() + ": not a regular file"};
  if (static_cast<std::size_t>(st.st_size) > kMaxFileSize)
    return DxfError{0, file.string() + " is " + std::to_string(st.st_size) + " bytes; drawings larger than " +
                           std::to_string(kMaxFileSize) + " bytes are not read"};
  text.assign(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    ssize_t n = ::read(fd.get(), text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return DxfError{0, "cannot read " + file.string() + ": " + std::strerror(errno)};
    if (n == 0) break;  // cut short since fstat: what is there is the file
    got += static_cast<std::size_t>(n);
  }
  text.resize(got);
  return DxfStatus::Ok();
}

DxfStatus ReadWholeFile(const std::filesystem::path& file, std::string& text) {
  return ReadWholeFile(file, sb::UniqueFd(::open(file.c_str(), O_RDONLY | O_CLOEXEC)), text);
}

}  // namespace

ReadResult ReadDxfFile(const std::filesystem::path& file) {
  std::string text;
  if (DxfStatus read = ReadWholeFile(file, text); !read) return read.error();
  ReadResult result = ReadDxf(std::move(text));
  if (result) result->database->setFilename(sb::WideFromPath(file));
  return result;
}

namespace {

// The pieces of a drawing's text in the form it is written in.
class FormSink {
 public:
  FormSink(DxfForm form, const DrawingSource* src, TextSink out)
      : out_(std::move(out)) {
    // Before R13 a binary file's group codes take one byte.
    if (form == DxfForm::kBinary && src) binary_.emplace(src->binary ? src->one_byte_codes : src->acadver < "AC1012");
  }
  DxfStatus operator()(std::string_view piece) {
    if (!binary_) return out_(piece);
    bytes_.clear();
    if (DxfStatus put = binary_->Append(piece, bytes_); !put.ok()) return put;
    return out_(bytes_);
  }

 private:
  TextSink out_;
  std::optional<BinaryWriter> binary_;
  std::string bytes_;
};

}  // namespace

sb::Result<std::string, DxfError> WriteDxf(AcDbDatabase& db) {
  std::string text;
  FormSink sink(FormOf(db), SourceOf(db), [&text](std::string_view piece) {
    text.append(piece);
    return DxfStatus::Ok();
  });
  if (DxfStatus s = WriteDrawing(db, std::ref(sink)); !s) return s.error();
  return text;
}

sb::Status SaveDxfFile(AcDbDatabase& db, const std::filesystem::path& file, std::optional<DxfForm> form) {
  using Clock = std::chrono::steady_clock;
  auto ms = [](Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
  };
  auto t0 = Clock::now();
  DxfForm to = form.value_or(FormOf(db));
  sb::AtomicReplace out(file, {.mode = sb::ReplaceOptions::Mode::kKeepTarget, .keep_backup = true});
  if (auto s = out.Open(); !s) return s;
  // What is read back as the new source is the file this save wrote, even
  // if another program puts a file of its own at the name right after.
  sb::UniqueFd written_file(::open(out.temp_path().c_str(), O_RDONLY | O_CLOEXEC));
  WrittenRecords written;
  sb::Status write_failure = sb::Status::Ok();
  // The pieces are written on the writer's thread while it formats on
  // (see output.h); `write_failure` is read once the writing has ended.
  FormSink sink(to, SourceOf(db), [&](std::string_view piece) -> DxfStatus {
    write_failure = out.Write(piece);
    if (write_failure) return DxfStatus::Ok();
    return DxfError{};  // the reason is the write's
  });
  if (DxfStatus s = WriteDrawing(db, std::ref(sink), &written); !s)
    return write_failure ? sb::Status::Error(sb::FromUtf8(s.error().Describe())) : write_failure;
  auto t1 = Clock::now();
  if (auto s = out.Commit(); !s) return s;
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
  std::string bytes;
  DxfStatus read = written_file ? ReadWholeFile(file, written_file, bytes) : ReadWholeFile(file, bytes);
  if (read) {
    auto source = SourceOfBytes(bytes);
    if (!source.ok()) read = source.error();
    std::unique_ptr<DrawingSource> saved = source.ok() ? std::move(source.value()) : nullptr;
    if (saved && Rebase(db, std::move(saved->text), std::move(written))) {
      if (src->binary != saved->binary) {
        // The text of a binary file has the style the binary form reads as;
        // that of an ASCII file written from one is the same.
        src->style.crlf = false;
        src->style.padded_codes = true;
      }
      src->binary = saved->binary;
      src->one_byte_codes = saved->one_byte_codes;
      return sb::Status::Ok();
    }
  }
  db.setFileRecord(nullptr);
  return sb::Status::Error(L"saved " + sb::WideFromPath(file) + L", but cannot go on from the saved file" +
                           (read ? std::wstring() : L": " + sb::FromUtf8(read.error().Describe())));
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
          report.unfixed.push_back(
              {AuditCode::kBlockNotFound, line_of(*obj), "reference " + handle + " names no block"});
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

}  // namespace sb::cad::dxf
