#pragma once
// AcDbDatabase: one drawing. It owns every object of the drawing, hands out
// ids and handles, keeps the header variables and knows which objects
// changed since it was loaded or saved.
//
// Threads: the host's main thread only. Nothing locks; a database must not be
// touched from two threads.
//
// Include this header for the whole database: objects, entities, tables,
// layouts and the host services come with it.
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "cad/dbblock.h"
#include "cad/dbents.h"
#include "cad/dbentity.h"
#include "cad/dblayout.h"
#include "cad/dbobject.h"
#include "cad/dbsymtb.h"
#include "cad/dbtext.h"
#include "cad/hostservices.h"

// A header variable's value: an integer, a real, a text, a point or a handle.
using AcDbHeaderValue = std::variant<std::monostate, std::int64_t, double, std::wstring, AcGePoint3d, AcDbHandle>;

class AcDbDatabase {
 public:
  // buildDefaultDrawing: the drawing a new document starts with - block table
  // with *Model_Space and *Paper_Space, layer table with layer "0", text style
  // table with "Standard", layouts "Model" and "Layout1". Without it the
  // database is empty and a file reader adds the tables itself (see
  // addAcDbObject). noDocument is accepted for the host's shape and ignored.
  explicit AcDbDatabase(bool buildDefaultDrawing = true, bool noDocument = false);
  ~AcDbDatabase();
  AcDbDatabase(const AcDbDatabase&) = delete;
  AcDbDatabase& operator=(const AcDbDatabase&) = delete;

  // ---- tables ----
  Acad::ErrorStatus getBlockTable(AcDbBlockTable*& table, AcDb::OpenMode mode);
  Acad::ErrorStatus getLayerTable(AcDbLayerTable*& table, AcDb::OpenMode mode);
  Acad::ErrorStatus getTextStyleTable(AcDbTextStyleTable*& table, AcDb::OpenMode mode);
  AcDbObjectId blockTableId() const;
  AcDbObjectId layerTableId() const;
  AcDbObjectId textStyleTableId() const;
  // The *Model_Space and *Paper_Space records (null when missing).
  AcDbObjectId modelSpaceId() const;
  AcDbObjectId paperSpaceId() const;

  // ---- objects ----
  // The id for a handle. createIfNotFound makes an id for a handle no object
  // has yet (a reference to an object still to be read); the object added
  // later with that handle takes that id. Without it: eKeyNotFound when no
  // object has the handle (an erased object is found: its id says
  // isErased). eNullHandle for the null handle. xRefId is the host's and
  // ignored.
  Acad::ErrorStatus getAcDbObjectId(AcDbObjectId& id, bool createIfNotFound, const AcDbHandle& handle,
                                    Adesk::UInt32 xRefId = 0);
  // Makes an object resident with the next handle ($HANDSEED onwards) or, in
  // the second form, with the given one (null: the next). The object has no
  // owner yet and is left open for write: close it. Entities, records and
  // attributes added this way are then linked with appendAcDbEntity, a
  // table's add or appendAttribute, which keep the handle; other objects with
  // setOwnerId. The block table, layer table and text style table of a
  // database without them become its tables when added; AcDbLayout objects
  // become its layouts. eAlreadyInDb, eHandleInUse, eNullObjectPointer.
  Acad::ErrorStatus addAcDbObject(AcDbObjectId& id, AcDbObject* object);
  Acad::ErrorStatus addAcDbObject(AcDbObjectId& id, AcDbObject* object, const AcDbHandle& handle);
  // Every object in the order it was added, erased ones included (test
  // isErased). Ids made for handles never loaded are not listed.
  const std::vector<AcDbObjectId>& objectIds() const;

  // The next handle a new object takes. setHandseed refuses (eInvalidInput)
  // a handle that is null or not above every handle in use; adding an object
  // with a handle at or above the seed moves the seed past it.
  AcDbHandle handseed() const;
  Acad::ErrorStatus setHandseed(const AcDbHandle& handle);

  // ---- changes ----
  // True when anything changed since the last clearModified: a setter ran
  // on an open object, an object was added or erased, a header variable set.
  bool isDirty() const;
  // Counts every change; never reset.
  std::uint64_t modificationCount() const;
  // After a load or save: no object counts as modified or new, the database
  // is not dirty, no header variable counts as set.
  void clearModified();

  // ---- header variables ----
  // A store of every header variable by name ("$LUNITS" or "LUNITS",
  // ignoring case; stored without the $ in upper case). Variables with typed
  // access below are checked as those setters check them (eInvalidInput for
  // a wrong type or range); $HANDSEED is the handle seed itself. Reading one
  // that was never set: eKeyNotFound, except for the typed ones, which read
  // as their defaults.
  Acad::ErrorStatus getHeaderVariable(const ACHAR* name, AcDbHeaderValue& value) const;
  Acad::ErrorStatus setHeaderVariable(const ACHAR* name, const AcDbHeaderValue& value);
  // Set since the last clearModified.
  bool isHeaderVariableModified(const ACHAR* name) const;
  // Names in the order they were first set (without $).
  std::vector<std::wstring> headerVariableNames() const;

  // Linear units 1..5 (default 2) and precision 0..8 (default 4).
  Adesk::Int16 lunits() const;
  Acad::ErrorStatus setLunits(Adesk::Int16 units);
  Adesk::Int16 luprec() const;
  Acad::ErrorStatus setLuprec(Adesk::Int16 prec);
  // Angle units 0..4 (default 0) and precision 0..8 (default 0).
  Adesk::Int16 aunits() const;
  Acad::ErrorStatus setAunits(Adesk::Int16 units);
  Adesk::Int16 auprec() const;
  Acad::ErrorStatus setAuprec(Adesk::Int16 prec);
  // Direction of angle 0 (radians, default 0) and sense (false:
  // counter-clockwise, the default).
  double angbase() const;
  Acad::ErrorStatus setAngbase(double angle);
  bool angdir() const;
  Acad::ErrorStatus setAngdir(bool clockwise);
  // Zero suppression of the unit conversions (default 0).
  Adesk::Int16 dimzin() const;
  Acad::ErrorStatus setDimzin(Adesk::Int16 value);
  // The current layer: the layer record named by $CLAYER (default "0"); null
  // when no such layer exists. setClayer needs a layer record of this
  // database.
  AcDbObjectId clayer() const;
  Acad::ErrorStatus setClayer(AcDbObjectId layer);
  // The model tab is current (default true).
  bool tilemode() const;
  Acad::ErrorStatus setTilemode(bool model);

  // ---- the file ----
  Acad::ErrorStatus getFilename(const ACHAR*& name) const;
  void setFilename(const std::wstring& name);
  // A slot the file layer owns for what it keeps of the whole file.
  AcDbFileRecord* fileRecord() const;
  void setFileRecord(std::unique_ptr<AcDbFileRecord> record);

  // ---- watching ----
  // Told of every successful open of one of this database's objects, in
  // any mode: the host learns from it how far a command has got, since no
  // command tells it. One watch at a time; null stops it.
  class OpenWatch {
   public:
    virtual ~OpenWatch() = default;
    virtual void opened(const AcDbObject& object) = 0;
  };
  void setOpenWatch(OpenWatch* watch);
  OpenWatch* openWatch() const;

  struct Impl;
  Impl& impl() const { return *m_impl; }

 private:
  std::unique_ptr<Impl> m_impl;
};
