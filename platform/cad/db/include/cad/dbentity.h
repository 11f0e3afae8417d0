#pragma once
// AcDbEntity: an object with graphics, owned by a block table record (model
// space, a paper-space layout, a block definition) or, for attributes, by a
// block reference. Every entity is on a layer of its drawing.
#include "cad/dbobject.h"

class AcDbEntity : public AcDbObject {
 public:
  ACRX_DECLARE_MEMBERS(AcDbEntity)

  // The layer's name as a new buffer (release it with acutDelBuffer); null
  // when the entity is on no layer (only possible for entities a file layer
  // made before linking their layer).
  ACHAR* layer() const;
  AcDbObjectId layerId() const { return m_layer; }
  // Moves the entity to the layer of that name (found ignoring case in the
  // layer table of the entity's database, or of the working database for an
  // entity in none). eKeyNotFound for a name that is no layer, also an erased
  // one; eInvalidLayer for a hidden layer unless allowHiddenLayer; eNoDatabase
  // without a database. doSubents carries the change to the entities this one
  // owns (the attributes of a block reference), which is our reading of the
  // host's sub-entities.
  Acad::ErrorStatus setLayer(const ACHAR* name, Adesk::Boolean doSubents = true,
                             bool allowHiddenLayer = false);
  // By id: eNullObjectId, eWrongObjectType (not a layer record), eWrongDatabase,
  // eWasErased, eInvalidLayer as above.
  Acad::ErrorStatus setLayer(AcDbObjectId layerId, Adesk::Boolean doSubents = true,
                             bool allowHiddenLayer = false);
  // The block table record that owns the entity (null when not owned by one).
  AcDbObjectId blockId() const;
  // Copies the layer of another entity.
  Acad::ErrorStatus setPropertiesFrom(const AcDbEntity* other, Adesk::Boolean doSubents = true);

 protected:
  // The entities carried along by doSubents.
  virtual void subentityIds(AcDbObjectIdArray& ids) const;

 private:
  friend struct AcDbInternal;
  AcDbObjectId m_layer;
};

// Any entity the database does not model (lines, polylines, hatches...), kept
// with its DXF class name, layer and owner; the file layer keeps its content.
class AcDbOpaqueEntity : public AcDbEntity {
 public:
  ACRX_DECLARE_MEMBERS(AcDbOpaqueEntity)
  explicit AcDbOpaqueEntity(std::wstring dxfClassName = {}) : m_dxfName(std::move(dxfClassName)) {}
  const std::wstring& dxfClassName() const { return m_dxfName; }
  Acad::ErrorStatus setDxfClassName(std::wstring name);

 private:
  std::wstring m_dxfName;
};
