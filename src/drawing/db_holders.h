#pragma once
// Scoped holders for what drawing access opens: every database object,
// table and iterator taken from the drawing lives in one of these, so it is
// closed (or deleted) on every way out of an operation, exceptions
// included. They hold; they never share.
//
//   AcDbObjPtr<T>       an object opened by id; closed at the end. An object
//                       that is not in a database (made with new and never
//                       added) is deleted instead, as nobody else owns it.
//   AcDbTablePtr<T>     a symbol table of a database (block or layer
//                       table), opened through the database; closed as above.
//   AcDbIteratorPtr<T>  an iterator the host handed out; deleted.
#include <type_traits>
#include <utility>

#include "app/host/host_api.h"

template <typename T>
class AcDbObjPtr {
 public:
  AcDbObjPtr() = default;
  // Takes over an object already open (or not resident).
  explicit AcDbObjPtr(T* object) : m_object(object) {}
  ~AcDbObjPtr() { release(); }
  AcDbObjPtr(const AcDbObjPtr&) = delete;
  AcDbObjPtr& operator=(const AcDbObjPtr&) = delete;
  AcDbObjPtr(AcDbObjPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
  AcDbObjPtr& operator=(AcDbObjPtr&& other) noexcept {
    if (this != &other) {
      release();
      m_object = std::exchange(other.m_object, nullptr);
    }
    return *this;
  }

  // Opens id as a T, releasing what was held first. On failure nothing is
  // held and the database's status is returned (eNotThatKindOfClass when
  // the object is no T).
  [[nodiscard]] Acad::ErrorStatus open(AcDbObjectId id, AcDb::OpenMode mode, bool openErased = false) {
    release();
    return acdbOpenObject(m_object, id, mode, openErased);
  }

  // For calls that open through an out parameter (T*&): releases what was
  // held and hands out the slot. Whatever the call leaves there is held.
  T*& receive() {
    release();
    return m_object;
  }

  T* get() const { return m_object; }
  T* operator->() const { return m_object; }
  T& operator*() const { return *m_object; }
  explicit operator bool() const { return m_object != nullptr; }

  // Hands the object over still open (for operations that give an opened
  // object to their caller) and holds nothing any more.
  [[nodiscard]] T* detach() { return std::exchange(m_object, nullptr); }

  // Closes (or deletes) now; holding nothing is fine.
  void release() {
    T* object = std::exchange(m_object, nullptr);
    if (!object) return;
    if (object->isDatabaseResident())
      (void)object->close();
    else
      delete object;
  }

 private:
  T* m_object = nullptr;
};

template <typename T>
class AcDbTablePtr : public AcDbObjPtr<T> {
 public:
  // Opens the database's table of this kind (AcDbBlockTable or
  // AcDbLayerTable). A null database gives eNoDatabase.
  [[nodiscard]] Acad::ErrorStatus open(AcDbDatabase* db, AcDb::OpenMode mode) {
    if (!db) {
      this->release();
      return Acad::eNoDatabase;
    }
    if constexpr (std::is_same_v<T, AcDbBlockTable>)
      return db->getBlockTable(this->receive(), mode);
    else
      return db->getLayerTable(this->receive(), mode);
  }
};

template <typename T>
class AcDbIteratorPtr {
 public:
  AcDbIteratorPtr() = default;
  explicit AcDbIteratorPtr(T* iterator) : m_iterator(iterator) {}
  ~AcDbIteratorPtr() { delete m_iterator; }
  AcDbIteratorPtr(const AcDbIteratorPtr&) = delete;
  AcDbIteratorPtr& operator=(const AcDbIteratorPtr&) = delete;

  // For the host's newIterator(T*&, ...): deletes what was held first.
  T*& receive() {
    delete std::exchange(m_iterator, nullptr);
    return m_iterator;
  }
  T* get() const { return m_iterator; }
  T* operator->() const { return m_iterator; }
  explicit operator bool() const { return m_iterator != nullptr; }

 private:
  T* m_iterator = nullptr;
};
