#pragma once
// _variant_t: an owning VARIANT. It is a VARIANT (so &v passes where a
// VARIANT* is asked for) that clears itself when it goes.
// Extractions (operator long and so on) convert with VariantChangeType and
// raise _com_error when the value does not convert.
//
// Integer sizes are this platform's: LONG (int) is 32 bits and becomes VT_I4;
// `long` is 64 bits here and the same type as LONGLONG, so it becomes VT_I4
// when it fits 32 bits (what code written for 32-bit longs means) and VT_I8
// otherwise; unsigned long likewise VT_UI4 or VT_UI8. There is no separate
// VT_INT constructor, `int` being LONG.
#include "com/bstr_t.h"
#include "com/dispatch.h"
#include "com/variant.h"

class _variant_t : public VARIANT {
 public:
  _variant_t() noexcept;
  _variant_t(const VARIANT& src);
  _variant_t(const VARIANT* src);
  _variant_t(const _variant_t& src);
  _variant_t(_variant_t&& src) noexcept;
  // fCopy false: takes over src's value and leaves src VT_EMPTY.
  _variant_t(VARIANT& src, bool fCopy);
  // vtSrc VT_I2 or VT_BOOL (a non-zero value is true).
  _variant_t(short value, VARTYPE vtSrc = VT_I2);
  // vtSrc VT_I4, VT_ERROR or VT_BOOL.
  _variant_t(LONG value, VARTYPE vtSrc = VT_I4);
  // vtSrc VT_R4.
  _variant_t(float value) noexcept;
  // vtSrc VT_R8 or VT_DATE.
  _variant_t(double value, VARTYPE vtSrc = VT_R8);
  _variant_t(const CY& value) noexcept;
  _variant_t(const _bstr_t& value);
  _variant_t(const wchar_t* value);
  _variant_t(const char* value);
  // fAddRef false takes over the caller's reference.
  _variant_t(IDispatch* value, bool fAddRef = true) noexcept;
  _variant_t(IUnknown* value, bool fAddRef = true) noexcept;
  _variant_t(bool value) noexcept;
  _variant_t(const DECIMAL& value) noexcept;
  _variant_t(BYTE value) noexcept;
  _variant_t(char value) noexcept;
  _variant_t(unsigned short value) noexcept;
  _variant_t(ULONG value) noexcept;
  _variant_t(LONGLONG value) noexcept;
  _variant_t(ULONGLONG value) noexcept;
  ~_variant_t();

  _variant_t& operator=(const VARIANT& src);
  _variant_t& operator=(const _variant_t& src);
  _variant_t& operator=(_variant_t&& src) noexcept;
  _variant_t& operator=(LONG value);
  _variant_t& operator=(double value);
  _variant_t& operator=(bool value);
  _variant_t& operator=(const _bstr_t& value);
  _variant_t& operator=(const wchar_t* value);
  _variant_t& operator=(IDispatch* value);
  _variant_t& operator=(IUnknown* value);

  operator short() const;
  operator LONG() const;
  operator LONGLONG() const;
  operator float() const;
  operator double() const;
  operator CY() const;
  operator bool() const;
  operator BYTE() const;
  operator _bstr_t() const;
  // Both hand out a new reference (the caller releases it); null for a
  // null object.
  operator IDispatch*() const;
  operator IUnknown*() const;

  // Same type and value (texts compared as texts, objects by pointer).
  bool operator==(const VARIANT& other) const noexcept;
  bool operator!=(const VARIANT& other) const noexcept { return !(*this == other); }

  void Clear();
  // Converts in place, or sets this to src converted; raises _com_error.
  void ChangeType(VARTYPE vartype, const _variant_t* src = nullptr);
  // Takes over src's value (src becomes VT_EMPTY).
  void Attach(VARIANT& src);
  // Hands the value to the caller (this becomes VT_EMPTY).
  VARIANT Detach() noexcept;
  // Returns the VARIANT* to fill as an [out] argument, clearing it first.
  VARIANT& GetVARIANT() noexcept;
  VARIANT* GetAddress();
  void SetString(const char* text);
};

// An optional argument left out: VT_ERROR holding DISP_E_PARAMNOTFOUND.
extern const _variant_t vtMissing;
