// Any bytes through the reader: grouping, binding into a database and the
// audit. Besides never crashing or leaking, the target checks the round
// trips: whatever reads must write back byte for byte (but for the handles
// the reader gave records that had none or a taken one, which a save
// writes), and once the database gained a layer, a block with a text and a
// reference of it, what is written must read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cad/dxf/dxf_file.h"

namespace {

void Grow(AcDbDatabase& db) {
  AcDbLayerTable* layers = nullptr;
  if (db.getLayerTable(layers, AcDb::kForWrite) == Acad::eOk) {
    auto* layer = new AcDbLayerTableRecord;
    if (layer->setName(L"FUZZ-NEW") == Acad::eOk && layers->add(layer) == Acad::eOk)
      (void)layer->close();
    else
      delete layer;
    (void)layers->close();
  }
  AcDbBlockTable* blocks = nullptr;
  AcDbObjectId block_id;
  if (db.getBlockTable(blocks, AcDb::kForWrite) == Acad::eOk) {
    auto* block = new AcDbBlockTableRecord;
    if (block->setName(L"FUZZ-NEW") == Acad::eOk && blocks->add(block_id, block) == Acad::eOk) {
      auto* text = new AcDbText;
      (void)text->setTextString(L"fuzz");
      if (block->appendAcDbEntity(text) == Acad::eOk)
        (void)text->close();
      else
        delete text;
      (void)block->close();
    } else {
      delete block;
    }
    (void)blocks->close();
  }
  AcDbBlockTableRecord* model = nullptr;
  if (!block_id.isNull() && acdbOpenObject(model, db.modelSpaceId(), AcDb::kForWrite) == Acad::eOk) {
    auto* ref = new AcDbBlockReference({1, 2, 0}, block_id);
    if (model->appendAcDbEntity(ref) == Acad::eOk)
      (void)ref->close();
    else
      delete ref;
    (void)model->close();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  sb::cad::dxf::ReadResult r = sb::cad::dxf::ReadDxf(text);
  if (!r) return 0;
  (void)sb::cad::dxf::AuditDatabase(*r->database);
  bool renumbered = r->audit.Has(sb::cad::dxf::AuditCode::kDuplicateHandle) ||
                    r->audit.Has(sb::cad::dxf::AuditCode::kMissingHandle);
  auto out = sb::cad::dxf::WriteDxf(*r->database);
  if (!out || (*out != text && !renumbered)) std::abort();
  Grow(*r->database);
  out = sb::cad::dxf::WriteDxf(*r->database);
  if (!out || !sb::cad::dxf::ReadDxf(*out)) std::abort();
  return 0;
}
