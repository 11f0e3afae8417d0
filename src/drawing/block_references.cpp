/*
 * Gathers the references of one block and narrows them by two pieces of shared state, the layer
 * filter and the ids a person selected. SelectReferences fills the selection, and
 * CollectBlockReferences reads both on each call, so a selection has to be made before the
 * collecting it should limit.
 */
#include "drawing/block_references.h"

#include <string>

#include "app/host/host_api.h"
#include "drawing/db_holders.h"
#include "drawing/host_text.h"
#include "drawing/name_compare.h"

AcDbObjectIdArray SelectedReferenceIds;
LayerFilter LayerFilterState;

namespace {

// A result-buffer chain released on every way out.
class FilterList {
 public:
  explicit FilterList(resbuf* chain) : m_chain(chain) {}
  ~FilterList() { acutRelRb(m_chain); }
  FilterList(const FilterList&) = delete;
  FilterList& operator=(const FilterList&) = delete;
  const resbuf* get() const { return m_chain; }

 private:
  resbuf* m_chain;
};

bool OnChosenLayer(AcDbObjectId id) {
  AcDbObjPtr<AcDbBlockReference> reference;
  // A reference that cannot be opened counts as off the chosen layers and is dropped.
  if (reference.open(id, AcDb::kForRead) != Acad::eOk) return false;
  std::wstring layer = TakeHostText(reference->layer());
  for (const std::wstring& chosen : LayerFilterState.Layers) {
    if (EqualsIgnoringCase(layer, chosen)) return true;
  }
  return false;
}

// Removes in place the entries `keep` refuses; the rest keep their order.
template <typename Keep>
void Narrow(AcDbObjectIdArray& ids, Keep keep) {
  // The index advances only past a kept id, since a removal shifts the next one into the same
  // slot. From A, B, C with B refused, C moves to index 1 and is tested there.
  for (int i = 0; i < ids.length();) {
    if (keep(ids[i]))
      ++i;
    else
      ids.removeAt(i);
  }
}

}  // namespace

int SelectReferences() {
  FilterList filter(acutBuildList(RTDXF0, L"INSERT", 0));
  ads_name set;
  // The selection already made in the drawing is tried first; the second request runs only when
  // that gives nothing.
  if (acedSSGet(L"_I", nullptr, nullptr, filter.get(), set) != RTNORM &&
      acedSSGet(L"", nullptr, nullptr, filter.get(), set) != RTNORM) {
    return 0;
  }
  std::int32_t length = 0;
  if (acedSSLength(set, &length) != RTNORM) length = 0;
  int added = 0;
  for (std::int32_t i = 0; i < length; ++i) {
    ads_name entity;
    AcDbObjectId id;
    if (acedSSName(set, i, entity) != RTNORM || acdbGetObjectId(id, entity) != Acad::eOk) continue;
    // Appended without a duplicate check or a reset, so ids from earlier calls stay and the result
    // counts only this call's additions.
    SelectedReferenceIds.append(id);
    ++added;
  }
  acedSSFree(set);
  return added;
}

AcDbObjectIdArray CollectBlockReferences(std::wstring_view blockName) {
  AcDbObjectIdArray ids;
  AcDbTablePtr<AcDbBlockTable> table;
  if (table.open(acdbHostApplicationServices()->workingDatabase(), AcDb::kForRead) != Acad::eOk) return ids;
  AcDbObjPtr<AcDbBlockTableRecord> record;
  std::wstring name(blockName);
  if (table->getAt(name.c_str(), record.receive(), AcDb::kForRead, false) != Acad::eOk || !record) return ids;
  // A new empty array is returned so that a partly filled one never reaches the caller.
  if (record->getBlockReferenceIds(ids, true, false) != Acad::eOk) return AcDbObjectIdArray();
  // Record and table are closed before the layer test starts opening references.
  record.release();
  table.release();

  // An enabled filter with no layers listed leaves no ids at all.
  if (LayerFilterState.Enabled) Narrow(ids, OnChosenLayer);
  // An empty selection means no restriction, unlike an empty layer list. Otherwise an id must pass
  // both tests: of 5 references with 3 on chosen layers, only the selected ones among those 3
  // remain.
  if (!SelectedReferenceIds.isEmpty()) {
    Narrow(ids, [](AcDbObjectId id) { return SelectedReferenceIds.contains(id); });
  }
  return ids;
}
