/*
 * Walks the block table once, filtering out blocks that cannot usefully be exported, and stores
 * the rest by name in a hash map. Lookup by name is a separate scan under locale comparison,
 * because the map's own keys are case-sensitive.
 */
#include "drawing/block_catalogue.h"

#include "app/host/host_api.h"
#include "drawing/db_holders.h"
#include "drawing/name_compare.h"
#include "drawing/resource_text.h"
#include "win/windows.h"

namespace {

// Model space and the layout blocks (*Paper_Space, *Paper_Space0, ...).
bool IsSpaceBlock(std::wstring_view name) {
  // Cutting to 12 characters lets numbered layouts match: "*Paper_Space0" is compared as
  // "*Paper_Space". A shorter name such as "*D1" is refused before the cut.
  constexpr size_t kPrefix = 12;  // both prefixes are 12 characters long
  if (name.size() < kPrefix) return false;
  std::wstring_view head = name.substr(0, kPrefix);
  return EqualsIgnoringCase(head, L"*MODEL_SPACE") || EqualsIgnoringCase(head, L"*PAPER_SPACE");
}

void ReportEmptyCatalogue() {
  std::wstring text = ResourceText(5);
  std::wstring caption = ResourceText(11);
  MessageBoxW(adsw_acadMainWnd(), text.c_str(), caption.c_str(), MB_ICONERROR);
}

}  // namespace

bool BuildBlockCatalogue(BlockCatalogue& catalogue) {
  // The texts of the empty-catalogue box come from the resource module,
  // which the calling command has made current.
  AcDbTablePtr<AcDbBlockTable> table;
  if (table.open(acdbHostApplicationServices()->workingDatabase(), AcDb::kForRead) != Acad::eOk) return false;
  AcDbIteratorPtr<AcDbBlockTableIterator> it;
  if (table->newIterator(it.receive(), true, true) != Acad::eOk || !it) return false;

  for (it->start(true, true); !it->done(); it->step(true, true)) {
    AcDbObjPtr<AcDbBlockTableRecord> record;
    if (it->getRecord(record.receive(), AcDb::kForRead, false) != Acad::eOk || !record) continue;
    if (record->isAnonymous()) continue;
    const ACHAR* name = nullptr;
    if (record->getName(name) != Acad::eOk || !name) continue;
    if (IsSpaceBlock(name)) continue;
    // The key is a string copy of the name, so it outlives the record, which is closed at the end
    // of each pass.
    catalogue.emplace(name, record->hasAttributeDefinitions());
  }

  // Tests the whole map, not what this call added; entries left in by the caller would suppress
  // the box.
  if (catalogue.empty()) ReportEmptyCatalogue();
  return true;
}

bool ContainsBlockName(const BlockCatalogue& catalogue, std::wstring_view name) {
  LocaleNameMatcher matcher;
  // A find() would miss "door" when the table stores "Door", so each key is compared until one
  // matches.
  for (const auto& [key, has_attributes] : catalogue) {
    if (matcher.Equal(key, name)) return true;
  }
  return false;
}
