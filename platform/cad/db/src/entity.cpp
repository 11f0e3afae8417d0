// Entities: the layer every entity is on.
#include "internal.h"

// Puts entities on layers and reads the layer back. A layer given by name is resolved to an id
// first, and the setters end in the overload that takes an id, where the checks are made. From
// there a change can spread to subentities, such as the attributes of a block reference.
ACRX_DEFINE_MEMBERS(AcDbEntity, AcDbObject, L"")
ACRX_DEFINE_MEMBERS(AcDbOpaqueEntity, AcDbEntity, L"")

ACHAR* AcDbEntity::layer() const {
  const AcDbLayerTableRecord* r = objectAs<AcDbLayerTableRecord>(m_layer);
  return r ? NewBuffer(r->name()) : nullptr;
}

AcDbObjectId AcDbEntity::blockId() const {
  // Null if the owner is something else, as for an attribute, whose owner is a block reference.
  return objectAs<AcDbBlockTableRecord>(ownerId()) ? ownerId() : AcDbObjectId();
}

void AcDbEntity::subentityIds(AcDbObjectIdArray&) const {}

Acad::ErrorStatus AcDbEntity::setLayer(const ACHAR* name, Adesk::Boolean doSubents, bool allowHiddenLayer) {
  if (!name) return Acad::eInvalidInput;
  // An entity not yet in a database looks the name up in the working one.
  AcDbDatabase* db = databaseOrWorking();
  if (!db) return Acad::eNoDatabase;
  const AcDbSymbolTable* table = objectAs<AcDbSymbolTable>(db->layerTableId());
  if (!table) return Acad::eKeyNotFound;
  AcDbObjectId id = AcDbInternal::lookup(table, name);
  if (id.isNull()) return Acad::eKeyNotFound;
  return setLayer(id, doSubents, allowHiddenLayer);
}

Acad::ErrorStatus AcDbEntity::setLayer(AcDbObjectId layerId, Adesk::Boolean doSubents, bool allowHiddenLayer) {
  if (layerId.isNull()) return Acad::eNullObjectId;
  const AcDbLayerTableRecord* r = objectAs<AcDbLayerTableRecord>(layerId);
  // Tells an id of some other object from one that has no object at all.
  if (!r) return layerId.isValid() ? Acad::eWrongObjectType : Acad::eKeyNotFound;
  if (isDatabaseResident() && layerId.database() != database()) return Acad::eWrongDatabase;
  if (r->isErased()) return Acad::eWasErased;
  if (r->isHidden() && !allowHiddenLayer) return Acad::eInvalidLayer;
  if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk) return es;
  m_layer = layerId;
  if (doSubents) {
    AcDbObjectIdArray subs;
    subentityIds(subs);
    for (AcDbObjectId id : subs)
      if (AcDbEntity* e = objectAs<AcDbEntity>(id); e && e->m_layer != layerId) {
        e->m_layer = layerId;
        AcDbInternal::touch(e);
      }
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbEntity::setPropertiesFrom(const AcDbEntity* other, Adesk::Boolean doSubents) {
  if (!other) return Acad::eNullObjectPointer;
  if (other->m_layer.isNull()) return Acad::eOk;
  // Hidden layers are allowed here, since the other entity is already on that layer.
  return setLayer(other->m_layer, doSubents, true);
}

Acad::ErrorStatus AcDbOpaqueEntity::setDxfClassName(std::wstring name) {
  if (Acad::ErrorStatus es = assertWriteEnabled(); es != Acad::eOk) return es;
  m_dxfName = std::move(name);
  return Acad::eOk;
}
