/*
 * Builds the attribute records of one block reference in two passes. The block's definitions are
 * appended first with their own texts, then the reference's attributes overwrite the value of the
 * records they match. The caller's array may already hold records, so the second pass touches only
 * those from the index where this call began appending.
 */
#include "drawing/att_info.h"

#include <vector>

#include "app/host/host_api.h"
#include "drawing/db_holders.h"
#include "drawing/host_text.h"
#include "drawing/name_compare.h"

namespace {

bool AppendDefinitions(AcDbObjectId block, AttInfoArray& attributes) {
  AcDbObjPtr<AcDbBlockTableRecord> record;
  if (record.open(block, AcDb::kForRead) != Acad::eOk) return false;
  AcDbIteratorPtr<AcDbBlockTableRecordIterator> it;
  if (record->newIterator(it.receive(), true, true) != Acad::eOk || !it) return false;
  for (it->start(true, true); !it->done(); it->step(true, true)) {
    AcDbObjectId id;
    if (it->getEntityId(id) != Acad::eOk) continue;
    AcDbObjPtr<AcDbAttributeDefinition> definition;
    if (definition.open(id, AcDb::kForRead) != Acad::eOk) continue;  // not a definition, or unreadable
    attributes.push_back(AttInfo{TakeHostText(definition->tag()), TakeHostText(definition->prompt()),
                                 TakeHostText(definition->textString()), definition->isConstant()});
  }
  return true;
}

bool ApplyReferenceTexts(const AcDbBlockReference* reference, AttInfoArray& attributes, std::size_t first) {
  AcDbIteratorPtr<AcDbObjectIterator> it(reference->attributeIterator());
  if (!it) return false;
  const std::size_t records = attributes.size() - first;
  std::vector<bool> taken(records, false);  // by an attribute of this reference
  size_t number = 0;  // of the attributes that opened so far
  for (it->start(); !it->done(); it->step()) {
    AcDbObjPtr<AcDbAttribute> attribute;
    if (reference->openAttribute(attribute.receive(), it->objectId(), AcDb::kForRead) != Acad::eOk) continue;
    // The count rises for every attribute that opened, matched or not: with 2 records, a third one
    // is passed over even if a record is still free.
    if (number++ >= records) continue;
    std::wstring tag = TakeHostText(attribute->tag());
    // The n-th attribute of a tag shows in the n-th definition of that tag.
    for (std::size_t i = 0; i < records; ++i) {
      // Skipping taken records pairs repeated tags in order: with definitions A, B, A, two
      // attributes tagged A fill records 0 and 2, and B keeps its definition's text.
      if (taken[i] || !EqualsIgnoringCase(attributes[first + i].Tag, tag)) continue;
      attributes[first + i].Value = TakeHostText(attribute->textString());
      taken[i] = true;
      break;
    }
  }
  return true;
}

}  // namespace

bool CollectAttInfo(const AcDbBlockReference* reference, AttInfoArray& attributes) {
  if (!reference) return false;
  const std::size_t first = attributes.size();
  if (!AppendDefinitions(reference->blockTableRecord(), attributes)) return false;
  // On false the appended records stay in the array with the definitions' texts.
  return ApplyReferenceTexts(reference, attributes, first);
}
