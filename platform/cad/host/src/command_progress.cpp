#include "cad/host/command_progress.h"

#include <memory>

namespace sb::cad::host {

void CommandProgress::Begin(AcDbDatabase* db) {
  seen_.clear();
  selected_.reset();
  spaces_.reset();
  db_ = db;
  if (db_) db_->setOpenWatch(this);
}

void CommandProgress::End(bool still_open) {
  if (db_ && still_open && db_->openWatch() == this) db_->setOpenWatch(nullptr);
  db_ = nullptr;
  seen_.clear();
}

void CommandProgress::NoteSelection(std::int64_t count) {
  if (db_) selected_ = count;
}

void CommandProgress::opened(const AcDbObject& object) {
  if (!counting_ && AcDbBlockReference::cast(&object)) seen_.insert(&object);
}

std::int64_t CommandProgress::ReferencesOfSpaces() {
  counting_ = true;
  std::int64_t n = 0;
  AcDbBlockTable* table = nullptr;
  if (db_->getBlockTable(table, AcDb::kForRead) == Acad::eOk) {
    for (const AcDbObjectId& id : table->recordIds()) {
      AcDbBlockTableRecord* record = nullptr;
      if (acdbOpenObject(record, id, AcDb::kForRead) != Acad::eOk) continue;
      AcDbBlockTableRecordIterator* it = nullptr;
      if (record->isLayout() && record->newIterator(it) == Acad::eOk) {
        std::unique_ptr<AcDbBlockTableRecordIterator> owned(it);
        for (; !it->done(); it->step()) {
          AcDbObjectId entity;
          if (it->getEntityId(entity) != Acad::eOk) continue;
          const AcRxClass* kind = entity.objectClass();
          n += kind && kind->isDerivedFrom(AcDbBlockReference::desc());
        }
      }
      (void)record->close();
    }
    (void)table->close();
  }
  counting_ = false;
  return n;
}

Progress CommandProgress::Now() {
  if (!db_) return {};
  if (!selected_ && !spaces_) spaces_ = ReferencesOfSpaces();
  std::int64_t total = selected_ ? *selected_ : *spaces_;
  auto done = static_cast<std::int64_t>(seen_.size());
  return {total > 0 ? std::min(done, total) : done, total};
}

}  // namespace sb::cad::host
