// Drawings on the database layer; files through its DXF binding.
#include <dlfcn.h>

#include <cstdint>
#include <fstream>

#include "base/file_names.h"
#include "base/text.h"
#include "cad/dbmain.h"
#include "cad/host/documents.h"
#include "cad/host/drawing.h"
#include "cad/dxf/dxf_file.h"

namespace sb::cad::host {
namespace {

class DbDrawing final : public Drawing {
 public:
  explicit DbDrawing(std::unique_ptr<AcDbDatabase> db) : db_(std::move(db)) {}
  // The body runs before db_ is destroyed, so the comparison still sees a live database. Without
  // the reset the host services would keep a pointer to a deleted database; a binding to some
  // other drawing is left alone.
  ~DbDrawing() override {
    if (acdbHostApplicationServices()->workingDatabase() == db_.get())
      acdbHostApplicationServices()->setWorkingDatabase(nullptr);
  }

  AcDbDatabase* database() override { return db_.get(); }
  bool IsModified() const override { return db_->isDirty(); }

  // An empty optional means the database gave no usable value under this name, which is different
  // from a value of zero or an empty string.
  std::optional<VarValue> HeaderValue(const VarSpec& spec) const override {
    const std::wstring& n = spec.name;
    if (n == L"LUNITS") return static_cast<short>(db_->lunits());
    if (n == L"LUPREC") return static_cast<short>(db_->luprec());
    if (n == L"AUNITS") return static_cast<short>(db_->aunits());
    if (n == L"AUPREC") return static_cast<short>(db_->auprec());
    if (n == L"ANGBASE") return db_->angbase();
    if (n == L"ANGDIR") return static_cast<short>(db_->angdir() ? 1 : 0);
    if (n == L"CLAYER") {
      AcDbLayerTableRecord* layer = nullptr;
      // If the current layer's record cannot be opened the answer is "0", the layer present in
      // each drawing.
      if (acdbOpenObject(layer, db_->clayer(), AcDb::kForRead) != Acad::eOk) return std::wstring(L"0");
      // Copied while the record is open, since the record must be closed before returning.
      std::wstring name = layer->name();
      (void)layer->close();
      return name;
    }
    AcDbHeaderValue v;
    if (db_->getHeaderVariable(spec.header.c_str(), v) != Acad::eOk) return std::nullopt;
    // The integer kind of a VarValue is short, so the database's 64-bit integer is narrowed here;
    // SetHeaderValue widens it again on the way back.
    if (auto* i = std::get_if<std::int64_t>(&v)) return static_cast<short>(*i);
    if (auto* d = std::get_if<double>(&v)) return *d;
    if (auto* s = std::get_if<std::wstring>(&v)) return *s;
    return std::nullopt;
  }

  // s is null when the value does not hold a short, so the integer settings answer false on a
  // wrong type. ANGBASE, CLAYER and the last branch below use std::get, which throws on a
  // mismatch: the caller must pass the type that belongs to the variable.
  bool SetHeaderValue(const VarSpec& spec, const VarValue& value) override {
    const std::wstring& n = spec.name;
    auto s = std::get_if<short>(&value);
    if (n == L"LUNITS") return s && db_->setLunits(*s) == Acad::eOk;
    if (n == L"LUPREC") return s && db_->setLuprec(*s) == Acad::eOk;
    if (n == L"AUNITS") return s && db_->setAunits(*s) == Acad::eOk;
    if (n == L"AUPREC") return s && db_->setAuprec(*s) == Acad::eOk;
    if (n == L"ANGDIR") return s && db_->setAngdir(*s != 0) == Acad::eOk;
    if (n == L"ANGBASE") return db_->setAngbase(std::get<double>(value)) == Acad::eOk;
    if (n == L"CLAYER") {
      AcDbLayerTable* table = nullptr;
      if (db_->getLayerTable(table, AcDb::kForRead) != Acad::eOk) return false;
      AcDbObjectId id;
      // The database stores the current layer as an object id, so the name is looked up first. An
      // unknown name gives false and leaves CLAYER as it was.
      Acad::ErrorStatus es = table->getAt(std::get<std::wstring>(value).c_str(), id);
      (void)table->close();
      return es == Acad::eOk && db_->setClayer(id) == Acad::eOk;
    }
    AcDbHeaderValue v;
    if (s)
      v = static_cast<std::int64_t>(*s);
    else if (auto* d = std::get_if<double>(&value))
      v = *d;
    else
      v = std::get<std::wstring>(value);
    return db_->setHeaderVariable(spec.header.c_str(), v) == Acad::eOk;
  }

  std::wstring CurrentLayout() const override {
    // The true lets model space count as an answer; a null name also falls back to "Model".
    const ACHAR* name = acdbHostApplicationServices()->layoutManager()->findActiveLayout(true, db_.get());
    return name ? name : L"Model";
  }
  bool SetCurrentLayout(const std::wstring& name) override {
    return acdbHostApplicationServices()->layoutManager()->setCurrentLayout(name.c_str(), db_.get()) ==
           Acad::eOk;
  }

  FileFormat Format() const override {
    return sb::cad::dxf::FormOf(*db_) == sb::cad::dxf::DxfForm::kBinary ? FileFormat::kBinary : FileFormat::kAscii;
  }

  sb::Status Save(const std::filesystem::path& file, FileFormat format) override {
    auto form = format == FileFormat::kBinary ? sb::cad::dxf::DxfForm::kBinary : sb::cad::dxf::DxfForm::kAscii;
    if (sb::Status s = sb::cad::dxf::SaveDxfFile(*db_, file, form); !s) return s;
    db_->setFilename(sb::WideFromPath(file));
    return sb::Status::Ok();
  }

 private:
  // Sole owner: the pointer that database() hands out is valid while this drawing lives.
  std::unique_ptr<AcDbDatabase> db_;
};

// What a file that is no DXF drawing is, from its first bytes, so that the
// reason names it rather than quoting its bytes; empty for anything else.
std::wstring KindOfOtherFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  char head[32] = {};
  in.read(head, sizeof head);
  const std::string start(head, static_cast<size_t>(in.gcount()));
  if (start.rfind("PK\x03\x04", 0) == 0) return L"a zip archive (as a workbook or an office document is)";
  if (start.rfind("AutoCAD Binary DXF", 0) == 0) return L"";  // a drawing the reader reads
  if (start.rfind("AC10", 0) == 0) return L"a DWG drawing (only DXF is read)";
  if (start.find('\0') != std::string::npos) return L"a binary file";
  return L"";
}

}  // namespace

// A new drawing starts from the template beside the host library (an empty
// R2000 drawing), so that it can be saved as DXF like any drawing read from
// a file; without the template it is an empty database that cannot be saved.
std::unique_ptr<Drawing> NewDrawing() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&NewDrawing), &info) && info.dli_fname) {
    std::filesystem::path tmpl = std::filesystem::path(info.dli_fname).parent_path() / "new_drawing.dxf";
    std::error_code ec;
    if (std::filesystem::exists(tmpl, ec)) {
      sb::cad::dxf::ReadResult r = sb::cad::dxf::ReadDxfFile(tmpl);
      if (r) return std::make_unique<DbDrawing>(std::move(r->database));
    }
  }
  return std::make_unique<DbDrawing>(std::make_unique<AcDbDatabase>(true));
}

sb::Result<ReadDrawingResult> ReadDrawing(const std::filesystem::path& file) {
  using Refused = sb::Result<ReadDrawingResult>;
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return Refused::Error(L"the file does not exist.");
  if (!std::filesystem::is_regular_file(file, ec)) return Refused::Error(L"not a file.");
  if (std::wstring kind = KindOfOtherFile(file); !kind.empty())
    return Refused::Error(L"not a DXF drawing: it is " + kind + L".");
  sb::cad::dxf::ReadResult r = sb::cad::dxf::ReadDxfFile(file);
  if (!r) return Refused::Error(L"not a readable DXF drawing: " + sb::FromUtf8(r.error().Describe()));
  ReadDrawingResult read;
  if (!r->audit.empty()) read.notes = sb::FromUtf8(r->audit.Describe());
  r->database->setFilename(sb::WideFromPath(file));
  read.drawing = std::make_unique<DbDrawing>(std::move(r->database));
  return read;
}

// Ownership stays with the drawing, whose destructor takes the binding back if it is still in
// place.
void BindWorkingDatabase(AcDbDatabase* db) { acdbHostApplicationServices()->setWorkingDatabase(db); }

}  // namespace sb::cad::host
