#include "cmd/cmdsbond.h"

#include <algorithm>
#include <cwctype>
#include <limits>
#include <memory>
#include <string>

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

// Closes an opened object on every way out; null is fine.
template <typename T>
struct Opened {
  T* object = nullptr;
  ~Opened() {
    if (object) (void)object->close();
  }
};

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
  Opened<AcDbEntity> entity;
  if (!OpenEntityByHandle(handle, AcDb::kForWrite, entity.object)) return false;
  AcDbBlockReference* ref = AcDbBlockReference::cast(entity.object);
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
  Opened<AcDbEntity> entity;
  if (!OpenEntityByHandle(handle, AcDb::kForRead, entity.object)) return false;
  const AcDbBlockReference* ref = AcDbBlockReference::cast(entity.object);
  if (!ref) return false;
  std::unique_ptr<AcDbObjectIterator> it(ref->attributeIterator());
  if (!it) return false;
  std::size_t matches = 0;
  for (it->start(); !it->done(); it->step()) {
    Opened<AcDbAttribute> att;
    if (ref->openAttribute(att.object, it->objectId(), AcDb::kForWrite) != Acad::eOk) continue;
    HostText tag{att.object->tag()};
    if (!tag.text) continue;
    for (std::size_t i = 0; i < tags.size(); ++i) {
      if (!TagsEqual(tags[i].c_str(), tag.text)) continue;
      (void)att.object->setFieldLength(FieldLength(texts[i].size()));
      (void)att.object->setTextString(texts[i].c_str());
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
  Opened<AcDbEntity> entity;
  if (!OpenEntityByHandle(handle, AcDb::kForWrite, entity.object)) return false;
  return entity.object->setLayer(layer, true, false) == Acad::eOk;
}

bool RealignAttributes(AcDbBlockReference* pRef) {
  SB_ASSERT_ARG(pRef != NULL);
  if (!pRef->isReadEnabled()) return false;
  std::unique_ptr<AcDbObjectIterator> it(pRef->attributeIterator());
  if (!it) return true;
  const AcGeMatrix3d transform = pRef->blockTransform();
  for (it->start(); !it->done(); it->step()) {
    Opened<AcDbAttribute> att;
    if (acdbOpenObject(att.object, it->objectId(), AcDb::kForWrite) != Acad::eOk) continue;
    Opened<AcDbAttributeDefinition> def;
    if (!FindAttributeDefinition(att.object, pRef, def.object, AcDb::kForRead)) continue;
    const std::wstring kept = att.object->textStringConst();
    (void)att.object->setAttributeFromBlock(def.object, transform);
    (void)att.object->setFieldLength(FieldLength(kept.size() + 1));
    (void)att.object->setTextString(kept.c_str());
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
  Opened<AcDbBlockTableRecord> block;
  if (acdbOpenObject(block.object, pRef->blockTableRecord(), AcDb::kForRead) != Acad::eOk) return false;
  AcDbBlockTableRecordIterator* raw = nullptr;
  if (block.object->newIterator(raw, true, true) != Acad::eOk) return false;
  std::unique_ptr<AcDbBlockTableRecordIterator> it(raw);
  for (; !it->done(); it->step()) {
    AcDbEntity* entity = nullptr;
    if (it->getEntity(entity, mode) != Acad::eOk) continue;
    auto* def = AcDbAttributeDefinition::cast(entity);
    if (def && TagsEqual(def->tagConst(), tag.text)) {
      definition = def;
      return true;
    }
    (void)entity->close();
  }
  return false;
}
