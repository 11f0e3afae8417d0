/*
 * Builds attribute records in two passes. The block's definitions first supply tag, prompt,
 * default text and constant flag; the reference's own attributes then overwrite the values by tag.
 * The second pass adds no records, so it depends on the first having run.
 */
#include "drawing/att_info.h"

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

bool ApplyReferenceTexts(const AcDbBlockReference* reference, AttInfoArray& attributes) {
  AcDbIteratorPtr<AcDbObjectIterator> it(reference->attributeIterator());
  if (!it) return false;
  size_t number = 0;  // of the attributes that opened so far
  for (it->start(); !it->done(); it->step()) {
    AcDbObjPtr<AcDbAttribute> attribute;
    if (reference->openAttribute(attribute.receive(), it->objectId(), AcDb::kForRead) != Acad::eOk) continue;
    // The size counts every record in the array, including those the caller passed in. With 2
    // records, attributes 0 and 1 take part and the third is passed over.
    if (number++ >= attributes.size()) continue;
    std::wstring tag = TakeHostText(attribute->tag());
    std::wstring text;
    bool have_text = false;
    for (AttInfo& info : attributes) {
      // The loop goes on after a match so that a repeated tag is filled in each of its records.
      if (!EqualsIgnoringCase(info.Tag, tag)) continue;
      // The text is fetched at the first match and reused, so an attribute matching no record
      // costs no fetch.
      if (!have_text) {
        text = TakeHostText(attribute->textString());
        have_text = true;
      }
      info.Value = text;
    }
  }
  return true;
}

}  // namespace

bool CollectAttInfo(const AcDbBlockReference* reference, AttInfoArray& attributes) {
  if (!reference) return false;
  if (!AppendDefinitions(reference->blockTableRecord(), attributes)) return false;
  // On failure here the records already appended stay in the array with their definitions' texts.
  return ApplyReferenceTexts(reference, attributes);
}
