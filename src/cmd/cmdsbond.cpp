#include "cmd/cmdsbond.h"

#include <algorithm>
#include <cwctype>
#include <limits>
#include <string>

#include "drawing/db_holders.h"
#include "win/windows.h"

namespace {

// The box a broken call contract shows: no owner, so it cannot be missed
// behind a dialog.
void AssertionBox(const char* file, int line, const wchar_t* condition) {
  std::wstring module(file, file + std::char_traits<char>::length(file));
  std::wstring text = L"Module: " + module + L"\nLine: " + std::to_wstring(line) + L"\nCondition: " + condition;
  MessageBoxW(nullptr, text.c_str(), L"Assertion failed", MB_OK | MB_ICONERROR);
}
#define SB_ASSERT_ARG(cond)                             \
  do {                                                  \
    if (!(cond)) {                                      \
      AssertionBox(__FILE__, __LINE__, L## #cond);      \
      return false;                                     \
    }                                                   \
  } while (0)

// Wide-character comparison ignoring case, as tags are compared.
bool TagsEqual(const ACHAR* a, const ACHAR* b) {
  for (; *a && *b; ++a, ++b)
    if (std::towlower(wint_t(*a)) != std::towlower(wint_t(*b))) return false;
  return *a == *b;
}

// A host-made text buffer, released at the end.
struct HostText {
  ACHAR* text = nullptr;
  ~HostText() { acutDelBuffer(text); }
};

Adesk::UInt16 FieldLength(std::size_t length) {
  return Adesk::UInt16(std::min<std::size_t>(length, std::numeric_limits<Adesk::UInt16>::max()));
}

// Opens the handle's entity for write as a block reference, applies the
// setter and re-places the attributes while the reference is still open.
template <typename Setter>
bool ChangeReference(const ACHAR* handle, Setter set) {
  AcDbObjPtr<AcDbEntity> entity;
  if (!OpenEntityByHandle(handle, AcDb::kForWrite, entity.receive())) return false;
  AcDbBlockReference* ref = AcDbBlockReference::cast(entity.get());
  if (!ref) return false;
  if (set(*ref) != Acad::eOk) return false;
  return RealignAttributes(ref);
}

}  // namespace

bool OpenEntityByHandle(const ACHAR* handle, AcDb::OpenMode mode, AcDbEntity*& entity) {
  entity = nullptr;
  if (!handle) return false;
  AcDbHandle h(handle);
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  if (!db) return false;
  AcDbObjectId id;
  if (db->getAcDbObjectId(id, false, h) != Acad::eOk) return false;
  return acdbOpenAcDbEntity(entity, id, mode) == Acad::eOk;
}

bool ApplyAttributeValues(const std::vector<std::wstring>& tags, const std::vector<std::wstring>& texts,
                          const ACHAR* handle) {
  if (tags.size() != texts.size()) return false;
  AcDbObjPtr<AcDbEntity> entity;
  if (!OpenEntityByHandle(handle, AcDb::kForRead, entity.receive())) return false;
  const AcDbBlockReference* ref = AcDbBlockReference::cast(entity.get());
  if (!ref) return false;
  AcDbIteratorPtr<AcDbObjectIterator> it(ref->attributeIterator());
  if (!it) return false;
  std::size_t matches = 0;
  for (it->start(); !it->done(); it->step()) {
    AcDbObjPtr<AcDbAttribute> att;
    if (ref->openAttribute(att.receive(), it->objectId(), AcDb::kForWrite) != Acad::eOk) continue;
    HostText tag{att->tag()};
    if (!tag.text) continue;
    for (std::size_t i = 0; i < tags.size(); ++i) {
      if (!TagsEqual(tags[i].c_str(), tag.text)) continue;
      (void)att->setFieldLength(FieldLength(texts[i].size()));
      (void)att->setTextString(texts[i].c_str());
      ++matches;
    }
  }
  return matches == texts.size();
}

bool SetReferencePosition(const ACHAR* handle, const AcGePoint3d& point) {
  return ChangeReference(handle, [&](AcDbBlockReference& ref) { return ref.setPosition(point); });
}

bool SetReferenceScale(const ACHAR* handle, const AcGeScale3d& scale) {
  return ChangeReference(handle, [&](AcDbBlockReference& ref) { return ref.setScaleFactors(scale); });
}

bool SetReferenceRotation(double rotation, const ACHAR* handle) {
  return ChangeReference(handle, [&](AcDbBlockReference& ref) { return ref.setRotation(rotation); });
}

bool SetReferenceLayer(const ACHAR* handle, const ACHAR* layer) {
  if (!layer) return false;
  AcDbObjPtr<AcDbEntity> entity;
  if (!OpenEntityByHandle(handle, AcDb::kForWrite, entity.receive())) return false;
  return entity->setLayer(layer, true, false) == Acad::eOk;
}

bool RealignAttributes(AcDbBlockReference* pRef) {
  SB_ASSERT_ARG(pRef != NULL);
  if (!pRef->isReadEnabled()) return false;
  AcDbIteratorPtr<AcDbObjectIterator> it(pRef->attributeIterator());
  if (!it) return true;
  const AcGeMatrix3d transform = pRef->blockTransform();
  for (it->start(); !it->done(); it->step()) {
    AcDbObjPtr<AcDbAttribute> att;
    if (att.open(it->objectId(), AcDb::kForWrite) != Acad::eOk) continue;
    AcDbObjPtr<AcDbAttributeDefinition> def;
    if (!FindAttributeDefinition(att.get(), pRef, def.receive(), AcDb::kForRead)) continue;
    const std::wstring kept = att->textStringConst();
    (void)att->setAttributeFromBlock(def.get(), transform);
    (void)att->setFieldLength(FieldLength(kept.size() + 1));
    (void)att->setTextString(kept.c_str());
  }
  return true;
}

bool FindAttributeDefinition(AcDbAttribute* pAtt, AcDbBlockReference* pRef, AcDbAttributeDefinition*& definition,
                             AcDb::OpenMode mode) {
  definition = nullptr;
  SB_ASSERT_ARG(pRef != NULL);
  SB_ASSERT_ARG(pAtt != NULL);
  HostText tag{pAtt->tag()};
  if (!tag.text) return false;
  AcDbObjPtr<AcDbBlockTableRecord> block;
  if (block.open(pRef->blockTableRecord(), AcDb::kForRead) != Acad::eOk) return false;
  AcDbIteratorPtr<AcDbBlockTableRecordIterator> it;
  if (block->newIterator(it.receive(), true, true) != Acad::eOk) return false;
  for (; !it->done(); it->step()) {
    AcDbObjPtr<AcDbEntity> entity;
    if (it->getEntity(entity.receive(), mode) != Acad::eOk) continue;
    if (auto* def = AcDbAttributeDefinition::cast(entity.get()); def && TagsEqual(def->tagConst(), tag.text)) {
      definition = AcDbAttributeDefinition::cast(entity.detach());
      return true;
    }
  }
  return false;
}
