#pragma once
// AcDbObjectId: names a database object for the length of a session (not
// saved). The null id names nothing. An id stays valid while its database
// lives, also after the object is erased (isErased then tells). Ids compare
// equal when they name the same object; they order by database, then by
// handle, so sorted containers of ids are in handle order.
#include <cstddef>
#include <functional>
#include <vector>

#include "cad/adesk.h"
#include "cad/handle.h"

class AcDbDatabase;
class AcRxClass;
struct AcDbStub;

class AcDbObjectId {
 public:
  constexpr AcDbObjectId() = default;
  static const AcDbObjectId kNull;

  bool isNull() const { return m_stub == nullptr; }
  void setNull() { m_stub = nullptr; }
  // Not null and an object stands behind it (ids made for a handle that was
  // never loaded are not valid).
  bool isValid() const;
  // The object is erased (false for the null id).
  bool isErased() const;
  AcDbHandle handle() const;
  AcDbDatabase* database() const;
  // The class of the object behind the id without opening it; null when
  // there is none.
  const AcRxClass* objectClass() const;

  friend bool operator==(const AcDbObjectId& a, const AcDbObjectId& b) { return a.m_stub == b.m_stub; }
  friend bool operator<(const AcDbObjectId& a, const AcDbObjectId& b);
  friend bool operator>(const AcDbObjectId& a, const AcDbObjectId& b) { return b < a; }
  friend bool operator<=(const AcDbObjectId& a, const AcDbObjectId& b) { return !(b < a); }
  friend bool operator>=(const AcDbObjectId& a, const AcDbObjectId& b) { return !(a < b); }

  // The database's own link to its bookkeeping; not for callers.
  explicit AcDbObjectId(AcDbStub* stub) : m_stub(stub) {}
  AcDbStub* stub() const { return m_stub; }

 private:
  AcDbStub* m_stub = nullptr;
};

struct AcDbObjectIdHash {
  std::size_t operator()(const AcDbObjectId& id) const noexcept {
    return std::hash<const void*>()(id.stub());
  }
};

// The host's growable array (AcArray), here on a std::vector, with the
// host's member names. Indices are int as on the host.
template <typename T>
class AcArray {
 public:
  AcArray() = default;
  explicit AcArray(int reserve) { m_items.reserve(reserve > 0 ? reserve : 0); }

  int length() const { return int(m_items.size()); }
  int logicalLength() const { return length(); }
  bool isEmpty() const { return m_items.empty(); }
  T& at(int i) { return m_items.at(std::size_t(i)); }
  const T& at(int i) const { return m_items.at(std::size_t(i)); }
  T& operator[](int i) { return m_items[std::size_t(i)]; }
  const T& operator[](int i) const { return m_items[std::size_t(i)]; }
  const T& first() const { return m_items.front(); }
  const T& last() const { return m_items.back(); }
  // Returns the index of the new entry.
  int append(const T& value) { m_items.push_back(value); return length() - 1; }
  AcArray& insertAt(int i, const T& value) { m_items.insert(m_items.begin() + i, value); return *this; }
  AcArray& removeAt(int i) { m_items.erase(m_items.begin() + i); return *this; }
  AcArray& removeFirst() { return removeAt(0); }
  AcArray& removeLast() { m_items.pop_back(); return *this; }
  bool remove(const T& value, int start = 0) {
    int i = 0;
    if (!find(value, i, start)) return false;
    removeAt(i);
    return true;
  }
  AcArray& removeAll() { m_items.clear(); return *this; }
  AcArray& setLogicalLength(int n) { m_items.resize(std::size_t(n)); return *this; }
  bool contains(const T& value, int start = 0) const { int i = 0; return find(value, i, start); }
  bool find(const T& value, int& index, int start = 0) const {
    for (std::size_t i = std::size_t(start); i < m_items.size(); ++i)
      if (m_items[i] == value) { index = int(i); return true; }
    return false;
  }
  int find(const T& value) const { int i = -1; find(value, i); return i; }
  AcArray& append(const AcArray& other) {
    m_items.insert(m_items.end(), other.m_items.begin(), other.m_items.end());
    return *this;
  }

  auto begin() { return m_items.begin(); }
  auto end() { return m_items.end(); }
  auto begin() const { return m_items.begin(); }
  auto end() const { return m_items.end(); }
  std::vector<T>& asVector() { return m_items; }
  const std::vector<T>& asVector() const { return m_items; }
  bool operator==(const AcArray& o) const { return m_items == o.m_items; }

 private:
  std::vector<T> m_items;
};

using AcDbObjectIdArray = AcArray<AcDbObjectId>;
