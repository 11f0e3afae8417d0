#pragma once
// Symbol tables: named records in a table, names unique ignoring case among
// the records that are not erased. Lookups (getAt, has) ignore case - ASCII
// and the other letters Unicode folds simply. A table keeps its records in
// the order they were added; iterators walk that order and by default skip
// erased records.
//
// Tables and records of the layer and text style tables live here; the block
// table, with its more involved records, in cad/dbblock.h.
#include <string>
#include <vector>

#include "cad/dbobject.h"

class AcDbSymbolTableRecord;
class AcDbSymbolTableIterator;

class AcDbSymbolTableRecord : public AcDbObject {
 public:
  ACRX_DECLARE_MEMBERS(AcDbSymbolTableRecord)

  // The name as a new buffer (release with acutDelBuffer) or as a pointer
  // into the record (valid until the name changes).
  Acad::ErrorStatus getName(ACHAR*& name) const;
  Acad::ErrorStatus getName(const ACHAR*& name) const;
  const std::wstring& name() const { return m_name; }
  // eInvalidInput for a null or empty name; eDuplicateRecordName when the
  // record is in a table that has another record of that name.
  Acad::ErrorStatus setName(const ACHAR* name);
  // Depends on an external reference (the file layer sets it from the file).
  bool isDependent() const { return m_dependent; }
  Acad::ErrorStatus setIsDependent(bool dependent);

 protected:
  Acad::ErrorStatus subErase(bool erasing) override;

 private:
  friend struct AcDbInternal;
  std::wstring m_name;
  bool m_dependent = false;
};

class AcDbSymbolTable : public AcDbObject {
 public:
  ACRX_DECLARE_MEMBERS(AcDbSymbolTable)
  AcDbSymbolTable();
  ~AcDbSymbolTable() override;

  // The record of that name, ignoring case: eKeyNotFound when there is none
  // (an erased one counts only with getErasedRecord, and then a record that
  // is not erased still wins).
  Acad::ErrorStatus getAt(const ACHAR* name, AcDbObjectId& id, bool getErasedRecord = false) const;
  Acad::ErrorStatus getAt(const ACHAR* name, AcDbSymbolTableRecord*& record, AcDb::OpenMode mode,
                          bool openErasedRecord = false) const;
  bool has(const ACHAR* name) const;
  bool has(AcDbObjectId id) const;
  // Needs the table open for write. The record becomes resident (a new
  // handle) and is left open for write: close it. A record that is already
  // resident in this database but has no owner is linked as it is (its
  // handle and open state kept): this is how a file reader links records it
  // added with their own handles. eDuplicateRecordName, eInvalidInput (no
  // name), eWrongObjectType (a record of another table), eAlreadyInDb (it has
  // an owner), eWrongDatabase.
  Acad::ErrorStatus add(AcDbSymbolTableRecord* record);
  Acad::ErrorStatus add(AcDbObjectId& id, AcDbSymbolTableRecord* record);
  // From the start (or the end), skipping erased records when asked.
  Acad::ErrorStatus newIterator(AcDbSymbolTableIterator*& iterator, bool atBeginning = true,
                                bool skipDeleted = true) const;
  // The record ids in table order, erased ones included.
  const std::vector<AcDbObjectId>& recordIds() const { return m_records; }

 protected:
  // The record class this table holds.
  virtual const AcRxClass* recordClass() const;

 private:
  friend struct AcDbInternal;
  friend class AcDbSymbolTableRecord;
  struct Index;
  std::vector<AcDbObjectId> m_records;
  std::unique_ptr<Index> m_index;  // folded name -> live record
};

// Walks a table's records. The iterator may outlive nothing: delete it
// before the table's database. Records added while it walks are reached.
class AcDbSymbolTableIterator {
 public:
  virtual ~AcDbSymbolTableIterator() = default;
  void start(bool atBeginning = true, bool skipDeleted = true);
  bool done() const;
  void step(bool forward = true, bool skipDeleted = true);
  Acad::ErrorStatus getRecordId(AcDbObjectId& id) const;
  Acad::ErrorStatus getRecord(AcDbSymbolTableRecord*& record, AcDb::OpenMode mode,
                              bool openErasedRecord = false) const;
  // Positions on that record: eKeyNotFound when the table has no such record.
  Acad::ErrorStatus seek(AcDbObjectId id);

 protected:
  friend class AcDbSymbolTable;
  explicit AcDbSymbolTableIterator(const AcDbSymbolTable* table) : m_table(table) {}
  template <typename R>
  Acad::ErrorStatus getTypedRecord(R*& record, AcDb::OpenMode mode, bool openErased) const {
    record = nullptr;
    AcDbObjectId id;
    Acad::ErrorStatus es = getRecordId(id);
    return es != Acad::eOk ? es : acdbOpenObject(record, id, mode, openErased);
  }

 private:
  const std::vector<AcDbObjectId>& ids() const { return m_table->recordIds(); }
  void skipErased(bool forward);
  const AcDbSymbolTable* m_table;
  std::ptrdiff_t m_pos = 0;
};

// ---- layers ----------------------------------------------------------------

class AcDbLayerTableRecord : public AcDbSymbolTableRecord {
 public:
  ACRX_DECLARE_MEMBERS(AcDbLayerTableRecord)
  bool isOff() const { return m_off; }
  Acad::ErrorStatus setIsOff(bool off);
  bool isFrozen() const { return m_frozen; }
  Acad::ErrorStatus setIsFrozen(bool frozen);
  bool isLocked() const { return m_locked; }
  Acad::ErrorStatus setIsLocked(bool locked);
  // Hidden layers are not offered to users; setLayer refuses them unless
  // asked to allow them.
  bool isHidden() const { return m_hidden; }
  Acad::ErrorStatus setIsHidden(bool hidden);
  // Colour index 1..255 (256 by layer and 0 by block make no sense here).
  Adesk::Int16 colorIndex() const { return m_color; }
  Acad::ErrorStatus setColorIndex(Adesk::Int16 color);

 protected:
  Acad::ErrorStatus subErase(bool erasing) override;

 private:
  Adesk::Int16 m_color = 7;
  bool m_off = false, m_frozen = false, m_locked = false, m_hidden = false;
};

class AcDbLayerTableIterator : public AcDbSymbolTableIterator {
 public:
  using AcDbSymbolTableIterator::getRecord;
  Acad::ErrorStatus getRecord(AcDbLayerTableRecord*& record, AcDb::OpenMode mode,
                              bool openErasedRecord = false) const {
    return getTypedRecord(record, mode, openErasedRecord);
  }

 private:
  friend class AcDbLayerTable;
  using AcDbSymbolTableIterator::AcDbSymbolTableIterator;
};

class AcDbLayerTable : public AcDbSymbolTable {
 public:
  ACRX_DECLARE_MEMBERS(AcDbLayerTable)
  using AcDbSymbolTable::getAt;
  Acad::ErrorStatus getAt(const ACHAR* name, AcDbLayerTableRecord*& record, AcDb::OpenMode mode,
                          bool openErasedRecord = false) const;
  using AcDbSymbolTable::newIterator;
  Acad::ErrorStatus newIterator(AcDbLayerTableIterator*& iterator, bool atBeginning = true,
                                bool skipDeleted = true) const;

 protected:
  const AcRxClass* recordClass() const override;
};

// ---- text styles ------------------------------------------------------------

class AcDbTextStyleTableRecord : public AcDbSymbolTableRecord {
 public:
  ACRX_DECLARE_MEMBERS(AcDbTextStyleTableRecord)
};

class AcDbTextStyleTable : public AcDbSymbolTable {
 public:
  ACRX_DECLARE_MEMBERS(AcDbTextStyleTable)

 protected:
  const AcRxClass* recordClass() const override;
};
