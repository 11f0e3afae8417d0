#include "com/variant_t.h"

#include <cstring>
#include <cwchar>
#include <limits>

#include "com/com_error.h"

namespace {

// Turns the status codes of the C functions into exceptions; success codes, S_FALSE included, pass
// through.
void Check(HRESULT hr) {
  if (FAILED(hr)) _com_issue_error(hr);
}

BSTR NewText(const wchar_t* text) {
  // A null text stays a null BSTR and is not treated as an allocation failure.
  if (text == nullptr) return nullptr;
  BSTR copy = SysAllocString(text);
  if (copy == nullptr) _com_issue_error(E_OUTOFMEMORY);
  return copy;
}

// `v` converted to `vt` into a fresh variant; raises on refusal.
_variant_t Converted(const VARIANT& v, VARTYPE vt) {
  // Must be a valid empty variant, because the conversion clears its destination. Its destructor
  // frees the value if a later step raises.
  _variant_t out;
  Check(VariantChangeType(&out, &v, 0, vt));
  return out;
}

}  // namespace

// The standard COM marker for an omitted optional argument: an error variant, not an empty one.
const _variant_t vtMissing(DISP_E_PARAMNOTFOUND, VT_ERROR);

_variant_t::_variant_t() noexcept { VariantInit(this); }

_variant_t::_variant_t(const VARIANT& src) {
  // VariantCopy clears its destination first, so uninitialised bytes here would be taken for a
  // payload to free.
  VariantInit(this);
  Check(VariantCopy(this, &src));
}

_variant_t::_variant_t(const VARIANT* src) {
  VariantInit(this);
  if (src == nullptr) _com_issue_error(E_POINTER);
  Check(VariantCopy(this, src));
}

_variant_t::_variant_t(const _variant_t& src) : _variant_t(static_cast<const VARIANT&>(src)) {}

_variant_t::_variant_t(_variant_t&& src) noexcept {
  std::memcpy(static_cast<VARIANT*>(this), static_cast<const VARIANT*>(&src), sizeof(VARIANT));
  // Without this both objects would own the same string, array or reference and release it twice.
  VariantInit(&src);
}

// With fCopy false the payload moves over and src is left empty, so the caller must not go on
// using it as the owner.
_variant_t::_variant_t(VARIANT& src, bool fCopy) {
  VariantInit(this);
  if (fCopy) {
    Check(VariantCopy(this, &src));
  } else {
    std::memcpy(static_cast<VARIANT*>(this), &src, sizeof(VARIANT));
    VariantInit(&src);
  }
}

_variant_t::_variant_t(short value, VARTYPE vtSrc) {
  VariantInit(this);
  if (vtSrc == VT_BOOL) {
    vt = VT_BOOL;
    // Any nonzero value becomes VARIANT_TRUE, which is -1: 5 is stored as -1.
    boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  } else if (vtSrc == VT_I2) {
    vt = VT_I2;
    iVal = value;
  } else {
    // Raising leaves nothing to free, since the variant is still empty.
    _com_issue_error(E_INVALIDARG);
  }
}

_variant_t::_variant_t(LONG value, VARTYPE vtSrc) {
  VariantInit(this);
  switch (vtSrc) {
    case VT_I4: vt = VT_I4; lVal = value; break;
    case VT_ERROR: vt = VT_ERROR; scode = value; break;
    case VT_BOOL: vt = VT_BOOL; boolVal = value ? VARIANT_TRUE : VARIANT_FALSE; break;
    default: _com_issue_error(E_INVALIDARG);
  }
}

_variant_t::_variant_t(float value) noexcept {
  VariantInit(this);
  vt = VT_R4;
  fltVal = value;
}

_variant_t::_variant_t(double value, VARTYPE vtSrc) {
  VariantInit(this);
  if (vtSrc != VT_R8 && vtSrc != VT_DATE) _com_issue_error(E_INVALIDARG);
  vt = vtSrc;
  // Dates and doubles share the same storage, so only the tag tells them apart.
  dblVal = value;
}

_variant_t::_variant_t(const CY& value) noexcept {
  VariantInit(this);
  vt = VT_CY;
  cyVal = value;
}

_variant_t::_variant_t(const _bstr_t& value) {
  VariantInit(this);
  vt = VT_BSTR;
  // The destructor frees bstrVal, so this object needs a BSTR of its own.
  bstrVal = value.copy();
}

_variant_t::_variant_t(const wchar_t* value) {
  VariantInit(this);
  vt = VT_BSTR;
  // Null text gives a VT_BSTR holding null, not a VT_EMPTY variant.
  bstrVal = NewText(value);
}

_variant_t::_variant_t(const char* value) {
  VariantInit(this);
  vt = VT_BSTR;
  // The temporary _bstr_t dies at the end of this statement, so its text has to be copied out.
  bstrVal = _bstr_t(value).copy();
}

// The destructor releases the pointer either way. Passing fAddRef as false hands over the caller's
// own reference, which the caller must then not release.
_variant_t::_variant_t(IDispatch* value, bool fAddRef) noexcept {
  VariantInit(this);
  vt = VT_DISPATCH;
  pdispVal = value;
  if (value != nullptr && fAddRef) value->AddRef();
}

_variant_t::_variant_t(IUnknown* value, bool fAddRef) noexcept {
  VariantInit(this);
  vt = VT_UNKNOWN;
  punkVal = value;
  if (value != nullptr && fAddRef) value->AddRef();
}

_variant_t::_variant_t(bool value) noexcept {
  VariantInit(this);
  vt = VT_BOOL;
  boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

_variant_t::_variant_t(const DECIMAL& value) noexcept {
  VariantInit(this);
  vt = VT_DECIMAL;
  decVal = value;
}

_variant_t::_variant_t(BYTE value) noexcept {
  VariantInit(this);
  vt = VT_UI1;
  bVal = value;
}

_variant_t::_variant_t(char value) noexcept {
  VariantInit(this);
  vt = VT_I1;
  cVal = value;
}

_variant_t::_variant_t(unsigned short value) noexcept {
  VariantInit(this);
  vt = VT_UI2;
  uiVal = value;
}

_variant_t::_variant_t(ULONG value) noexcept {
  VariantInit(this);
  vt = VT_UI4;
  ulVal = value;
}

_variant_t::_variant_t(LONGLONG value) noexcept {
  VariantInit(this);
  // The stored type depends on the value: 5 becomes VT_I4 and 3000000000 becomes VT_I8. Code that
  // reads vt must expect both.
  if (value >= std::numeric_limits<LONG>::min() && value <= std::numeric_limits<LONG>::max()) {
    vt = VT_I4;
    lVal = static_cast<LONG>(value);
  } else {
    vt = VT_I8;
    llVal = value;
  }
}

_variant_t::_variant_t(ULONGLONG value) noexcept {
  VariantInit(this);
  // The unsigned counterpart: 3000000000 still fits VT_UI4, while 5000000000 needs VT_UI8.
  if (value <= std::numeric_limits<ULONG>::max()) {
    vt = VT_UI4;
    ulVal = static_cast<ULONG>(value);
  } else {
    vt = VT_UI8;
    ullVal = value;
  }
}

_variant_t::~_variant_t() { VariantClear(this); }

_variant_t& _variant_t::operator=(const VARIANT& src) {
  // Assigning an object to itself changes nothing, because VariantCopy returns early. A failed
  // copy can leave this object empty.
  Check(VariantCopy(this, &src));
  return *this;
}

_variant_t& _variant_t::operator=(const _variant_t& src) { return operator=(static_cast<const VARIANT&>(src)); }

_variant_t& _variant_t::operator=(_variant_t&& src) noexcept {
  // Without the test, a self-move would clear the value before copying it.
  if (this != &src) {
    VariantClear(this);
    std::memcpy(static_cast<VARIANT*>(this), static_cast<const VARIANT*>(&src), sizeof(VARIANT));
    VariantInit(&src);
  }
  return *this;
}

// The temporary is complete before the old value is cleared, so a raise while building it leaves
// this object unchanged.
_variant_t& _variant_t::operator=(LONG value) { return *this = _variant_t(value); }
_variant_t& _variant_t::operator=(double value) { return *this = _variant_t(value); }
_variant_t& _variant_t::operator=(bool value) { return *this = _variant_t(value); }
_variant_t& _variant_t::operator=(const _bstr_t& value) { return *this = _variant_t(value); }
// Text pointing into this object's own BSTR works, since it is copied before that BSTR is freed.
_variant_t& _variant_t::operator=(const wchar_t* value) { return *this = _variant_t(value); }
_variant_t& _variant_t::operator=(IDispatch* value) { return *this = _variant_t(value); }
_variant_t& _variant_t::operator=(IUnknown* value) { return *this = _variant_t(value); }

// A matching tag skips the conversion. Otherwise the value is rounded and range-checked, so a
// VT_I4 of 70000 raises instead of being truncated.
_variant_t::operator short() const { return vt == VT_I2 ? iVal : Converted(*this, VT_I2).iVal; }
_variant_t::operator LONG() const { return vt == VT_I4 ? lVal : Converted(*this, VT_I4).lVal; }
_variant_t::operator LONGLONG() const { return vt == VT_I8 ? llVal : Converted(*this, VT_I8).llVal; }
_variant_t::operator float() const { return vt == VT_R4 ? fltVal : Converted(*this, VT_R4).fltVal; }
_variant_t::operator double() const { return vt == VT_R8 ? dblVal : Converted(*this, VT_R8).dblVal; }
_variant_t::operator CY() const { return vt == VT_CY ? cyVal : Converted(*this, VT_CY).cyVal; }
_variant_t::operator bool() const { return (vt == VT_BOOL ? boolVal : Converted(*this, VT_BOOL).boolVal) != 0; }
_variant_t::operator BYTE() const { return vt == VT_UI1 ? bVal : Converted(*this, VT_UI1).bVal; }
_variant_t::operator _bstr_t() const { return _bstr_t(*this); }

_variant_t::operator IDispatch*() const {
  if (vt == VT_DISPATCH) {
    // The caller receives a reference of its own and must release it; the pointer may be null.
    if (pdispVal) pdispVal->AddRef();
    return pdispVal;
  }
  _variant_t converted = Converted(*this, VT_DISPATCH);
  // Detach empties the temporary, so its destructor does not release the reference being returned.
  // An empty variant yields null here.
  return converted.Detach().pdispVal;
}

_variant_t::operator IUnknown*() const {
  // IDispatch derives from IUnknown, so a VT_DISPATCH pointer is returned without a query.
  if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
    if (punkVal) punkVal->AddRef();
    return punkVal;
  }
  _variant_t converted = Converted(*this, VT_UNKNOWN);
  return converted.Detach().punkVal;
}

bool _variant_t::operator==(const VARIANT& other) const noexcept {
  if (vt != other.vt) return false;
  switch (vt) {
    case VT_EMPTY: case VT_NULL: return true;
    case VT_BSTR:
      return SysStringLen(bstrVal) == SysStringLen(other.bstrVal) &&
             std::wmemcmp(bstrVal ? bstrVal : L"", other.bstrVal ? other.bstrVal : L"", SysStringLen(bstrVal)) == 0;
    case VT_I1: case VT_UI1: return bVal == other.bVal;
    case VT_I2: case VT_UI2: case VT_BOOL: return iVal == other.iVal;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_ERROR: return lVal == other.lVal;
    case VT_R4: return fltVal == other.fltVal;
    case VT_R8: case VT_DATE: return dblVal == other.dblVal;
    case VT_DECIMAL:
      return decVal.scale == other.decVal.scale && decVal.sign == other.decVal.sign &&
             decVal.Hi32 == other.decVal.Hi32 && decVal.Lo64 == other.decVal.Lo64;
    default: return llVal == other.llVal;  // 64-bit values, objects and arrays by pointer
  }
}

void _variant_t::Clear() { Check(VariantClear(this)); }

void _variant_t::ChangeType(VARTYPE vartype, const _variant_t* src) {
  const VARIANT* from = src ? src : this;
  if (from->vt == vartype) {
    // With the type already right, a separate source only needs copying, and this object needs
    // nothing.
    if (src != nullptr && src != this) *this = *src;
    return;
  }
  // Converts in place when from is this object. On failure the old value stays and the error is
  // raised.
  Check(VariantChangeType(this, from, 0, vartype));
}

void _variant_t::Attach(VARIANT& src) {
  // Clearing first frees the old payload. If that raises, src has not been touched and still owns
  // its value.
  Clear();
  std::memcpy(static_cast<VARIANT*>(this), &src, sizeof(VARIANT));
  VariantInit(&src);
}

// The caller takes over the payload and must clear the returned VARIANT.
VARIANT _variant_t::Detach() noexcept {
  VARIANT out;
  std::memcpy(&out, static_cast<VARIANT*>(this), sizeof(VARIANT));
  VariantInit(this);
  return out;
}

VARIANT& _variant_t::GetVARIANT() noexcept { return *this; }

VARIANT* _variant_t::GetAddress() {
  // The old value is released first, because code filling the variant through this pointer may
  // overwrite it without freeing it.
  Clear();
  return this;
}

void _variant_t::SetString(const char* text) { *this = _variant_t(text); }
