#pragma once
// A wide string for the many short texts of a drawing (attribute tags and
// values): up to seven characters live inside the object, longer ones on the
// heap. A drawing of half a million attributes saves two heap blocks per
// attribute this way. Always 0-terminated, so c_str() can be handed out.
#include <cstddef>
#include <cstring>
#include <cwchar>
#include <string>
#include <string_view>

class AcDbCompactWString {
 public:
  AcDbCompactWString() { setLocalSize(0); }
  AcDbCompactWString(std::wstring_view text) { init(text); }  // NOLINT: converts like std::wstring
  AcDbCompactWString(const wchar_t* text) { init(text ? std::wstring_view(text) : std::wstring_view()); }  // NOLINT
  AcDbCompactWString(const AcDbCompactWString& o) { init(o.view()); }
  AcDbCompactWString(AcDbCompactWString&& o) noexcept {
    std::memcpy(static_cast<void*>(this), &o, sizeof *this);
    o.setLocalSize(0);
  }
  AcDbCompactWString& operator=(const AcDbCompactWString& o) {
    if (this != &o) assign(o.view());
    return *this;
  }
  AcDbCompactWString& operator=(AcDbCompactWString&& o) noexcept {
    if (this != &o) {
      release();
      std::memcpy(static_cast<void*>(this), &o, sizeof *this);
      o.setLocalSize(0);
    }
    return *this;
  }
  AcDbCompactWString& operator=(std::wstring_view text) {
    assign(text);
    return *this;
  }
  AcDbCompactWString& operator=(const wchar_t* text) {
    assign(text ? std::wstring_view(text) : std::wstring_view());
    return *this;
  }
  ~AcDbCompactWString() { release(); }

  const wchar_t* c_str() const { return onHeap() ? heapPtr() : m_local; }
  std::size_t size() const { return onHeap() ? heapSize() : std::size_t(kLocal - m_local[kLocal]); }
  bool empty() const { return size() == 0; }
  std::wstring_view view() const { return {c_str(), size()}; }
  operator std::wstring_view() const { return view(); }  // NOLINT
  std::wstring str() const { return std::wstring(view()); }
  friend bool operator==(const AcDbCompactWString& a, std::wstring_view b) { return a.view() == b; }

 private:
  static constexpr std::size_t kLocal = 7;  // characters inside; the eighth slot says how many are free
  static constexpr wchar_t kHeapMark = wchar_t(-1);

  // On the heap the first 16 bytes hold the pointer and the size; the last
  // character slot holds the mark.
  bool onHeap() const { return m_local[kLocal] == kHeapMark; }
  wchar_t* heapPtr() const {
    wchar_t* p;
    std::memcpy(&p, m_local, sizeof p);
    return p;
  }
  std::size_t heapSize() const {
    std::size_t n;
    std::memcpy(&n, reinterpret_cast<const char*>(m_local) + sizeof(wchar_t*), sizeof n);
    return n;
  }
  void setLocalSize(std::size_t n) {
    m_local[n] = L'\0';
    m_local[kLocal] = wchar_t(kLocal - n);  // 0 for seven characters: the terminator
  }
  void init(std::wstring_view text) {
    if (text.size() <= kLocal) {
      std::wmemcpy(m_local, text.data(), text.size());
      setLocalSize(text.size());
      return;
    }
    auto* p = new wchar_t[text.size() + 1];
    std::wmemcpy(p, text.data(), text.size());
    p[text.size()] = L'\0';
    std::size_t n = text.size();
    std::memcpy(m_local, &p, sizeof p);
    std::memcpy(reinterpret_cast<char*>(m_local) + sizeof p, &n, sizeof n);
    m_local[kLocal] = kHeapMark;
  }
  void assign(std::wstring_view text) {
    // text may point into this string: build the new one first.
    AcDbCompactWString fresh(text);
    *this = std::move(fresh);
  }
  void release() {
    if (onHeap()) delete[] heapPtr();
  }

  alignas(8) wchar_t m_local[kLocal + 1];
};
static_assert(sizeof(wchar_t) == 4 && sizeof(AcDbCompactWString) == 32);
