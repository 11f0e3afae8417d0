// Layouts and the layout manager.
#include "internal.h"

ACRX_DEFINE_MEMBERS(AcDbLayout, AcDbObject, L"LAYOUT")

Acad::ErrorStatus AcDbLayout::getLayoutName(const ACHAR*& name) const {
  // The pointer leads into the layout's own string, so it holds until the name is changed or the
  // layout goes away.
  name = m_name.c_str();
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLayout::setLayoutName(const ACHAR* name) {
  // Checked before the write state, so a null or empty name gives eInvalidInput even on an object
  // not open for write.
  if (!name || !*name) return Acad::eInvalidInput;
  if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk) return es;
  m_name = name;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLayout::setBlockTableRecordId(AcDbObjectId block) {
  if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk) return es;
  m_block = block;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbLayout::setTabOrder(int order) {
  if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk) return es;
  m_tabOrder = order;
  return Acad::eOk;
}

// The block decides when there is one, whatever the layout is called. The layout's own name counts
// only while its block cannot be reached.
bool AcDbLayout::modelType() const {
  const AcDbBlockTableRecord* b = objectAs<AcDbBlockTableRecord>(m_block);
  return b ? NamesEqualNoCase(b->name(), ACDB_MODEL_SPACE) : NamesEqualNoCase(m_name, L"Model");
}

// ---- the manager ----

namespace {
// These two names stand in for layouts when a database has no live layout objects.
constexpr const ACHAR* kModel = L"Model";
constexpr const ACHAR* kImplicitPaper = L"Layout1";

// Null selects the working database, which may itself be null, so callers test the result.
const AcDbDatabase* Resolve(const AcDbDatabase* db) {
  return db ? db : acdbHostApplicationServices()->workingDatabase();
}

// The live layout objects in tab order (stable for equal orders).
std::vector<const AcDbLayout*> Layouts(const AcDbDatabase& db) {
  std::vector<const AcDbLayout*> out;
  for (AcDbObjectId id : db.impl().layouts)
    if (const AcDbLayout* l = objectAs<AcDbLayout>(id); l && !l->isErased()) out.push_back(l);
  std::stable_sort(out.begin(), out.end(), [](const AcDbLayout* a, const AcDbLayout* b) {
    // The model layout comes first whatever its tab order; the numbers decide among the others.
    if (a->modelType() != b->modelType()) return a->modelType();
    return a->getTabOrder() < b->getTabOrder();
  });
  return out;
}

// The current paper layout: the chosen one, else the one of *Paper_Space,
// else the first.
const AcDbLayout* CurrentPaper(const AcDbDatabase& db, const std::vector<const AcDbLayout*>& layouts) {
  const AcDbLayout* chosen = objectAs<AcDbLayout>(db.impl().currentLayout);
  // A choice that was erased, or whose block is model space, is passed over, not reset.
  if (chosen && !chosen->isErased() && !chosen->modelType()) return chosen;
  const AcDbLayout* first = nullptr;
  for (const AcDbLayout* l : layouts) {
    if (l->modelType()) continue;
    if (!first) first = l;
    // The null test keeps a layout without a block from matching a database without a paper space.
    if (l->getBlockTableRecordId() == db.paperSpaceId() && !db.paperSpaceId().isNull()) return l;
  }
  return first;
}
}  // namespace

const ACHAR* AcDbLayoutManager::findActiveLayout(bool allowModel, const AcDbDatabase* pDb) {
  const AcDbDatabase* db = Resolve(pDb);
  if (!db) return nullptr;
  // The name is kept in the database so that the returned pointer outlives this call. The next
  // call for the same database may overwrite it.
  std::wstring& name = db->impl().activeLayoutName;
  auto layouts = Layouts(*db);
  // TILEMODE on means that model space is active.
  if (db->tilemode()) {
    if (!allowModel) return nullptr;
    name = kModel;
    // A live model layout supplies its own spelling of the name.
    for (const AcDbLayout* l : layouts)
      if (l->modelType()) name = l->layoutName();
    return name.c_str();
  }
  const AcDbLayout* paper = CurrentPaper(*db, layouts);
  // With no layouts at all the implied "Layout1" is reported; with layouts but no paper one among
  // them, "Model".
  name = paper ? paper->layoutName() : (layouts.empty() ? kImplicitPaper : kModel);
  return name.c_str();
}

Acad::ErrorStatus AcDbLayoutManager::setCurrentLayout(const ACHAR* name, AcDbDatabase* pDb) {
  AcDbDatabase* db = pDb ? pDb : acdbHostApplicationServices()->workingDatabase();
  if (!db) return Acad::eNoDatabase;
  if (!name) return Acad::eInvalidInput;
  auto layouts = Layouts(*db);
  // Without layout objects there is nothing to record as chosen, so switching TILEMODE is the
  // whole change.
  if (layouts.empty()) {
    if (NamesEqualNoCase(name, kModel)) return db->setTilemode(true);
    if (NamesEqualNoCase(name, kImplicitPaper)) return db->setTilemode(false);
    return Acad::eKeyNotFound;
  }
  for (const AcDbLayout* l : layouts) {
    if (!NamesEqualNoCase(l->layoutName(), name)) continue;
    // currentLayout stays as it is, so turning TILEMODE off later leads back to the paper layout
    // chosen last.
    if (l->modelType()) return db->setTilemode(true);
    // Both parts are needed: the id says which paper layout, and TILEMODE off makes paper active.
    db->impl().currentLayout = l->objectId();
    return db->setTilemode(false);
  }
  return Acad::eKeyNotFound;
}

// Takes the same path as findActiveLayout, but falls back to the database's own paper space block
// when no paper layout exists.
AcDbObjectId AcDbLayoutManager::getActiveLayoutBTRId(const AcDbDatabase* pDb) {
  const AcDbDatabase* db = Resolve(pDb);
  if (!db) return {};
  if (db->tilemode()) return db->modelSpaceId();
  auto layouts = Layouts(*db);
  const AcDbLayout* paper = CurrentPaper(*db, layouts);
  return paper ? paper->getBlockTableRecordId() : db->paperSpaceId();
}

// Searches live objects, so the implied names give a null id here although layoutExists accepts
// them.
AcDbObjectId AcDbLayoutManager::findLayoutNamed(const ACHAR* name, const AcDbDatabase* pDb) {
  const AcDbDatabase* db = Resolve(pDb);
  if (!db || !name) return {};
  for (const AcDbLayout* l : Layouts(*db))
    if (NamesEqualNoCase(l->layoutName(), name)) return l->objectId();
  return {};
}

bool AcDbLayoutManager::layoutExists(const ACHAR* name, const AcDbDatabase* pDb) {
  if (!name) return false;
  // Going through layoutNames lets the implied names count. Without a database the list is empty
  // and the answer is false.
  for (const std::wstring& n : layoutNames(pDb))
    if (NamesEqualNoCase(n, name)) return true;
  return false;
}

// A database without layout objects counts 2, for the two implied names.
int AcDbLayoutManager::countLayouts(const AcDbDatabase* pDb) { return int(layoutNames(pDb).size()); }

// The names are copies in tab order, model first, and stay valid when layouts change later.
std::vector<std::wstring> AcDbLayoutManager::layoutNames(const AcDbDatabase* pDb) {
  const AcDbDatabase* db = Resolve(pDb);
  if (!db) return {};
  auto layouts = Layouts(*db);
  if (layouts.empty()) return {kModel, kImplicitPaper};
  std::vector<std::wstring> names;
  for (const AcDbLayout* l : layouts) names.push_back(l->layoutName());
  return names;
}
