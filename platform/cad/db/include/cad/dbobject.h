#pragma once
// AcDbObject: the base of everything a drawing holds.
//
// Residence. An object made with new is not database resident: it has no id,
// no handle and no owner, and its setters work without any open. It becomes
// resident when it is added (AcDbDatabase::addAcDbObject, a symbol table's add,
// AcDbBlockTableRecord::appendAcDbEntity, AcDbBlockReference::appendAttribute);
// from then on the database owns it (never delete it) and it is reached by
// opening its id and released by close().
//
// Opening (acdbOpenAcDbObject and friends): several readers at once, or one
// writer; a write-open while anyone reads fails with eWasOpenedForRead, any
// open but notify while a writer holds it fails with eWasOpenedForWrite.
// Erased objects are not opened unless openErased is asked for. Every
// successful open is matched by one close().
//
// Changes. Every setter calls assertWriteEnabled(): on a resident object that
// is not open for write the setter fails with eNotOpenForWrite and changes
// nothing; otherwise the object counts as modified (isModified, its
// modification count, and the database's dirty flag).
//
// Threads: the database is used from the host's main thread only; nothing
// here locks.
#include <cstdint>
#include <memory>
#include <string>

#include "cad/acdb.h"
#include "cad/errorstatus.h"
#include "cad/handle.h"
#include "cad/objectid.h"
#include "cad/rxobject.h"

class AcDbDatabase;

// A slot the file layer owns: whatever it keeps of an object to write it
// back as it was read (its original tags). The database only keeps it.
class AcDbFileRecord {
 public:
  virtual ~AcDbFileRecord() = default;
};

// Two numbers the file layer keeps in every object, inline (where in the
// file the object came from). A drawing holds objects by the hundred
// thousand, and a heap record each would cost more than these. The database
// only keeps them; kNone is "none".
struct AcDbFileIndex {
  static constexpr std::uint32_t kNone = 0xFFFFFFFF;
  std::uint32_t first = kNone;
  std::uint32_t second = kNone;
  bool isNone() const { return first == kNone && second == kNone; }
};

class AcDbObject : public AcRxObject {
 public:
  ACRX_DECLARE_MEMBERS(AcDbObject)
  AcDbObject() = default;
  ~AcDbObject() override;
  AcDbObject(const AcDbObject&) = delete;
  AcDbObject& operator=(const AcDbObject&) = delete;

  // Null when not resident.
  AcDbObjectId objectId() const;
  AcDbObjectId ownerId() const { return m_owner; }
  // Sets the owner link only (no container learns of it): for objects whose
  // owner the database does not model (an opaque dictionary, say). Entities,
  // table records and attributes get their owner by being appended; an
  // entity of a block table record given another one moves into that
  // record's list, as AcDbBlockTableRecord::assumeOwnershipOf moves it.
  Acad::ErrorStatus setOwnerId(AcDbObjectId owner);
  void getAcDbHandle(AcDbHandle& handle) const;
  AcDbHandle handle() const;
  AcDbDatabase* database() const;
  // The database this object is in, or the working database when it is in
  // none (for name lookups of objects not yet added).
  AcDbDatabase* databaseOrWorking() const;

  // Releases one open. On an object that is not open: eNotOpenForRead. On an
  // object that is not resident: eNotInDatabase and nothing happens (delete
  // such objects yourself).
  Acad::ErrorStatus close();
  // Read to write while this is the only reader; write to read.
  Acad::ErrorStatus upgradeOpen();
  Acad::ErrorStatus downgradeOpen();

  // Needs a write-open; erasing cascades to what this object owns (the
  // entities of a block definition, the attributes of a reference) and
  // erase(false) brings back those it erased (not those erased before). Model space, layer "0" and the current
  // layer refuse with eCannotBeErasedByCaller. Erasing an erased object:
  // eWasErased; un-erasing one that is not: eWasNotErased.
  Acad::ErrorStatus erase(bool erasing = true);
  bool isErased() const { return m_erased; }

  bool isReadEnabled() const;    // open for read or write (or not resident)
  bool isWriteEnabled() const;   // open for write (or not resident)
  bool isNotifyEnabled() const;
  bool isNotifying() const { return isNotifyEnabled(); }
  bool isDatabaseResident() const { return m_stub != nullptr; }
  // Opened for write and a setter ran since the database last cleared its
  // modified flags (after a load, after a save).
  bool isModified() const { return m_modified; }
  // Became resident since the flags were last cleared.
  bool isNewObject() const { return m_new; }
  // Moved to another owner since the flags were last cleared (setOwnerId,
  // AcDbBlockTableRecord::assumeOwnershipOf); getting a first owner is no
  // move.
  bool isOwnerChanged() const { return m_ownerChanged; }
  // Setter runs over the object's life; never reset.
  std::uint32_t modificationCount() const { return m_modCount; }

  // On a resident object not open for write: eNotOpenForWrite. Otherwise
  // counts a modification and gives eOk. Setters call it first.
  [[nodiscard]] Acad::ErrorStatus assertWriteEnabled();

  // The file layer's numbers for this object (none until it sets them).
  AcDbFileIndex fileIndex() const { return m_fileIndex; }
  void setFileIndex(AcDbFileIndex index) { m_fileIndex = index; }
  // The file layer's record for the few objects that need more than the
  // index. Kept by the object's database: an object that is not resident
  // keeps none, and setFileRecord on one drops the record.
  AcDbFileRecord* fileRecord() const;
  void setFileRecord(std::unique_ptr<AcDbFileRecord> record);

 protected:
  // Called by erase() for the objects this one owns.
  virtual void ownedIdsForErase(AcDbObjectIdArray& ids) const;
  // The object's own refusal to be erased (eOk to allow).
  virtual Acad::ErrorStatus subErase(bool erasing);

 private:
  friend struct AcDbInternal;
  AcDbStub* m_stub = nullptr;
  AcDbObjectId m_owner;
  std::uint32_t m_modCount = 0;
  AcDbFileIndex m_fileIndex;
  // Packed: a drawing holds objects by the hundred thousand.
  std::uint8_t m_readers = 0;  // at most 255 readers at once, as the host allows about as many
  std::uint8_t m_notifiers = 0;
  bool m_writer : 1 = false;
  bool m_modified : 1 = false;
  bool m_new : 1 = false;
  bool m_erased : 1 = false;
  bool m_erasedWithOwner : 1 = false;  // erased by its owner's erase, not on its own
  bool m_hasFileRecord : 1 = false;    // the database holds a file record for it
  bool m_ownerChanged : 1 = false;
};

// Any object of a drawing that the database does not model, kept with its
// DXF class name and owner; the file layer keeps its content.
class AcDbOpaqueObject : public AcDbObject {
 public:
  ACRX_DECLARE_MEMBERS(AcDbOpaqueObject)
  explicit AcDbOpaqueObject(std::wstring dxfClassName = {}) : m_dxfName(std::move(dxfClassName)) {}
  const std::wstring& dxfClassName() const { return m_dxfName; }
  Acad::ErrorStatus setDxfClassName(std::wstring name);

 private:
  std::wstring m_dxfName;
};

// Opens the object behind id. Statuses: eNullObjectId, eKeyNotFound (an id
// with no object behind it), eWasErased, eWasOpenedForWrite,
// eWasOpenedForRead, eAtMaxReaders (255 readers), eInvalidInput (bad
// mode), and eOnLockedLayer for a write-open of an entity on a locked layer
// (as the host refuses it). obj is null on failure.
[[nodiscard]] Acad::ErrorStatus acdbOpenAcDbObject(AcDbObject*& obj, AcDbObjectId id, AcDb::OpenMode mode,
                                                   bool openErased = false);
// As acdbOpenAcDbObject, for entities only: eNotAnEntity (nothing stays
// open) for other objects.
class AcDbEntity;
[[nodiscard]] Acad::ErrorStatus acdbOpenAcDbEntity(AcDbEntity*& ent, AcDbObjectId id, AcDb::OpenMode mode,
                                                   bool openErased = false);
// Opens as a T: eNotThatKindOfClass (nothing stays open) when it is not one.
template <typename T>
[[nodiscard]] Acad::ErrorStatus acdbOpenObject(T*& obj, AcDbObjectId id, AcDb::OpenMode mode,
                                               bool openErased = false) {
  obj = nullptr;
  AcDbObject* p = nullptr;
  Acad::ErrorStatus es = acdbOpenAcDbObject(p, id, mode, openErased);
  if (es != Acad::eOk) return es;
  obj = T::cast(p);
  if (!obj) {
    (void)p->close();
    return Acad::eNotThatKindOfClass;
  }
  return Acad::eOk;
}
