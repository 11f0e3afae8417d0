#pragma once
// _bstr_t: an owning, shared BSTR. Copies share one text (reference
// counted, thread-safe counting); the text is freed with the last copy.
// Narrow texts (const char*) are UTF-8 here, the code page of this platform.
// Failures to allocate raise _com_error(E_OUTOFMEMORY).
#include "com/bstr.h"

class _variant_t;

class _bstr_t {
 public:
  _bstr_t() noexcept;
  _bstr_t(const _bstr_t& other) noexcept;
  _bstr_t(_bstr_t&& other) noexcept;
  _bstr_t(const char* text);
  _bstr_t(const wchar_t* text);
  // The variant's value as text (VariantChangeType); raises _com_error on refusal.
  _bstr_t(const _variant_t& value);
  // fCopy false: takes over `bstr` (the caller must not free it).
  _bstr_t(BSTR bstr, bool fCopy);
  ~_bstr_t();

  _bstr_t& operator=(const _bstr_t& other) noexcept;
  _bstr_t& operator=(_bstr_t&& other) noexcept;
  _bstr_t& operator=(const char* text);
  _bstr_t& operator=(const wchar_t* text);
  _bstr_t& operator=(const _variant_t& value);

  _bstr_t& operator+=(const _bstr_t& other);
  _bstr_t operator+(const _bstr_t& other) const;
  friend _bstr_t operator+(const char* a, const _bstr_t& b);
  friend _bstr_t operator+(const wchar_t* a, const _bstr_t& b);

  // The text; null when empty-and-null, as the platform's.
  operator const wchar_t*() const noexcept;
  operator wchar_t*() const noexcept;
  // UTF-8 copy, kept with the text until it changes.
  operator const char*() const;

  // True for a null text.
  bool operator!() const noexcept;
  // Compare as texts, a null text equal to the empty one.
  bool operator==(const _bstr_t& other) const noexcept;
  bool operator!=(const _bstr_t& other) const noexcept { return !(*this == other); }
  bool operator<(const _bstr_t& other) const noexcept;
  bool operator>(const _bstr_t& other) const noexcept { return other < *this; }
  bool operator<=(const _bstr_t& other) const noexcept { return !(other < *this); }
  bool operator>=(const _bstr_t& other) const noexcept { return !(*this < other); }

  // Replaces the text with a copy of `s`.
  void Assign(BSTR s);
  // The BSTR inside (shared with the copies).
  BSTR& GetBSTR();
  // Frees the text and hands out the address of a new, null BSTR for a
  // function to fill (an [out] BSTR parameter).
  BSTR* GetAddress();
  // Takes over `s` without copying; the old text is released.
  void Attach(BSTR s);
  // Gives the BSTR to the caller, who frees it; this becomes null.
  BSTR Detach() noexcept;

  unsigned int length() const noexcept;
  // A new BSTR the caller frees (fCopy), or the inside one (not to be freed).
  BSTR copy(bool fCopy = true) const;

 private:
  struct Data;
  // A new shared text owning `text`; frees it and raises E_OUTOFMEMORY when
  // memory runs out.
  static Data* NewData(BSTR text);
  void Release() noexcept;
  Data* m_Data;
};
