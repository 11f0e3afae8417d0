#include "cmd/cmdsbond.h"

#include <algorithm>
#include <cwctype>
#include <limits>
#include <optional>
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

// One text of a row for the attributes of one tag. A row with several
// columns of a tag (a block whose definitions repeat it) pairs them with the
// reference's attributes of that tag in order; a tag's only column goes to
// every attribute of the tag.
struct TagText {
  const std::wstring* tag;
  const std::wstring* text;
  std::size_t occurrence = 0;   // among the row's columns of this tag, from 0
  std::size_t occurrences = 1;  // the row's columns of this tag
};

std::vector<TagText> PairedTexts(const std::vector<std::wstring>& tags, const std::vector<std::wstring>& texts) {
  std::vector<TagText> entries;
  entries.reserve(tags.size());
  for (std::size_t i = 0; i < tags.size(); ++i) {
    TagText entry{&tags[i], &texts[i]};
    for (std::size_t k = 0; k < tags.size(); ++k) {
      if (k == i || !TagsEqual(tags[k].c_str(), tags[i].c_str())) continue;
      ++entry.occurrences;
      if (k < i) ++entry.occurrence;
    }
    entries.push_back(entry);
  }
  return entries;
}

// Sets the texts on the attributes of `ref` their entries name (see TagText);
// the number of matches, or nothing when the reference has no attribute
// iterator.
std::optional<std::size_t> SetAttributeTexts(const AcDbBlockReference& ref, const std::vector<TagText>& entries) {
  AcDbIteratorPtr<AcDbObjectIterator> it(ref.attributeIterator());
  if (!it) return std::nullopt;
  std::size_t matches = 0;
  std::vector<std::wstring> seen;  // the tags of the attributes so far, one entry each
  for (it->start(); !it->done(); it->step()) {
    AcDbObjPtr<AcDbAttribute> att;
    if (ref.openAttribute(att.receive(), it->objectId(), AcDb::kForWrite) != Acad::eOk) continue;
    HostText tag{att->tag()};
    if (!tag.text) continue;
    std::size_t place = 0;  // of this attribute among the reference's attributes of its tag
    for (const std::wstring& t : seen) place += TagsEqual(t.c_str(), tag.text);
    seen.emplace_back(tag.text);
    for (const TagText& e : entries) {
      if (!TagsEqual(e.tag->c_str(), tag.text)) continue;
      if (e.occurrences > 1 && e.occurrence != place) continue;
      (void)att->setFieldLength(FieldLength(e.text->size()));
      (void)att->setTextString(e.text->c_str());
      ++matches;
    }
  }
  return matches;
}

// Whether `layer` names the layer the entity is on already.
bool IsOnLayer(const AcDbEntity& entity, const std::wstring& layer) {
  AcDbTablePtr<AcDbLayerTable> table;
  if (table.open(entity.database(), AcDb::kForRead) != Acad::eOk) return false;
  AcDbObjectId id;
  return table->getAt(layer.c_str(), id) == Acad::eOk && id == entity.layerId();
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
  const std::optional<std::size_t> matches = SetAttributeTexts(*ref, PairedTexts(tags, texts));
  return matches && *matches == texts.size();
}

bool ApplyAttributeColumn(const std::wstring& tag, std::size_t occurrence, std::size_t occurrences,
                          const std::wstring& text, const ACHAR* handle) {
  AcDbObjPtr<AcDbEntity> entity;
  if (!OpenEntityByHandle(handle, AcDb::kForRead, entity.receive())) return false;
  const AcDbBlockReference* ref = AcDbBlockReference::cast(entity.get());
  if (!ref) return false;
  const std::optional<std::size_t> matches =
      SetAttributeTexts(*ref, {TagText{&tag, &text, occurrence, std::max<std::size_t>(occurrences, 1)}});
  return matches && *matches == 1;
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

bool ApplyEachReferenceChange(const ACHAR* handle, const ReferenceChanges& changes) {
  (void)ApplyAttributeValues(changes.tags, changes.texts, handle);
  if (changes.position) (void)SetReferencePosition(handle, *changes.position);
  if (changes.scale) (void)SetReferenceScale(handle, *changes.scale);
  if (changes.layer) (void)SetReferenceLayer(handle, changes.layer->c_str());
  if (changes.rotation) (void)SetReferenceRotation(*changes.rotation, handle);
  AcDbObjPtr<AcDbEntity> entity;
  return OpenEntityByHandle(handle, AcDb::kForRead, entity.receive()) && AcDbBlockReference::cast(entity.get());
}

// The operations of a row, one open between them. Where the one open could
// make a difference it gives way to the operations on their own: a reference
// that cannot be opened for write (the read of the attribute texts may still
// work), and a move to another layer, which may be locked and then closes
// the reference to the rotation that follows. Otherwise only the last
// re-placing of the attributes counts, as each one re-places them all from
// the reference's transform of that moment; it comes after the layer change
// exactly when the rotation's does, since attributes that were on a locked
// layer of their own can be re-placed only once the layer change has brought
// them onto the reference's.
bool ApplyReferenceChanges(const ACHAR* handle, const ReferenceChanges& changes) {
  AcDbObjPtr<AcDbEntity> entity;
  if (!OpenEntityByHandle(handle, AcDb::kForWrite, entity.receive()) ||
      (changes.layer && !IsOnLayer(*entity, *changes.layer))) {
    entity.release();
    return ApplyEachReferenceChange(handle, changes);
  }
  AcDbBlockReference* ref = AcDbBlockReference::cast(entity.get());
  if (!ref) {
    // Of a row's operations only the layer applies to other entities.
    if (changes.layer) (void)entity->setLayer(changes.layer->c_str(), true, false);
    return false;
  }
  if (changes.tags.size() == changes.texts.size())
    (void)SetAttributeTexts(*ref, PairedTexts(changes.tags, changes.texts));
  bool moved = false;
  if (changes.position) moved = ref->setPosition(*changes.position) == Acad::eOk || moved;
  if (changes.scale) moved = ref->setScaleFactors(*changes.scale) == Acad::eOk || moved;
  const bool turned = changes.rotation && ref->setRotation(*changes.rotation) == Acad::eOk;
  if (moved && !turned) (void)RealignAttributes(ref);
  if (changes.layer) (void)ref->setLayer(changes.layer->c_str(), true, false);
  if (turned) (void)RealignAttributes(ref);
  return true;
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
