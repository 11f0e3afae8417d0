/*
 * Turns raw IDispatch calls into checked C++ values and back. Invoke validates the argument block,
 * wraps it in a Call and hands it to the derived class's Member. Member is expected to check the
 * argument count with Expect or ExpectPut first, then read arguments by position, and finally
 * answer through one of the Return functions or Refuse. The Call points into the caller's own
 * structures, so results, error details and the index of a bad argument go straight there.
 * Reference counting and the test for the engine's own objects live here too.
 */
#include "sheet/engine/dispatch_object.h"

#include <new>

#include "sheet/engine/ids.h"

namespace sb::sheet::engine {

namespace {

// Asked only by OwnObject: an engine object answers it with itself.
// {6C1E9A53-2B7D-4F08-A1C4-5E93D0B27F61}
constexpr IID IID_OwnObject = {0x6C1E9A53, 0x2B7D, 0x4F08, {0xA1, 0xC4, 0x5E, 0x93, 0xD0, 0xB2, 0x7F, 0x61}};

// Scripts often pass variables as references to variants, possibly nested, so the chain is walked
// to the value itself.
const VARIANT* Followed(const VARIANT* v) {
  while (v && v->vt == (VT_VARIANT | VT_BYREF)) v = v->pvarVal;
  return v;
}

bool IsMissing(const VARIANT* v) { return v->vt == VT_ERROR && v->scode == DISP_E_PARAMNOTFOUND; }

// Converts by the automation rules; false when it does not convert.
bool Convert(const VARIANT* v, VARTYPE vt, VARIANT* out) {
  VariantInit(out);
  return SUCCEEDED(VariantChangeType(out, v, 0, vt));
}

}  // namespace

// A null argument block is replaced by a member of the Call, so later code can read the counts
// without a null check.
Call::Call(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep, UINT* arg_err)
    : flags_(flags), params_(params), result_(result), excep_(excep), arg_err_(arg_err) {
  if (!params_) params_ = &none_;
}

// Accepts from `required` to `most` positional arguments and no named ones. A required argument
// that is present but marked as missing gets its own error, with its index reported.
HRESULT Call::Expect(unsigned required, unsigned most) {
  if (params_->cNamedArgs != 0) return DISP_E_NONAMEDARGS;
  unsigned n = Positional();
  if (n > most) return DISP_E_BADPARAMCOUNT;
  for (unsigned i = 0; i < required; ++i) {
    if (i >= n) return DISP_E_BADPARAMCOUNT;
    if (IsMissing(Followed(&params_->rgvarg[RawIndex(i)]))) {
      if (arg_err_) *arg_err_ = RawIndex(i);
      return DISP_E_PARAMNOTOPTIONAL;
    }
  }
  return S_OK;
}

// A property write carries its new value as the single named argument DISPID_PROPERTYPUT; up to
// `most` positional arguments may come with it.
HRESULT Call::ExpectPut(unsigned most) {
  if (params_->cNamedArgs != 1 || params_->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT) {
    return params_->cNamedArgs == 0 ? DISP_E_PARAMNOTOPTIONAL : DISP_E_NONAMEDARGS;
  }
  if (Positional() > most) return DISP_E_BADPARAMCOUNT;
  return S_OK;
}

// Automation stores arguments last to first: of three, argument 0 sits at rgvarg[2].
UINT Call::RawIndex(unsigned i) const { return params_->cArgs - 1 - i; }

// Null means left out, whether the list was too short or the caller passed the missing marker, so
// members treat both alike.
const VARIANT* Call::Arg(unsigned i) const {
  if (i >= Positional()) return nullptr;
  const VARIANT* v = Followed(&params_->rgvarg[RawIndex(i)]);
  return IsMissing(v) ? nullptr : v;
}

// Named arguments come first in rgvarg, so the new value is at index 0. Call this only after
// ExpectPut has succeeded.
const VARIANT& Call::PutValue() const { return *Followed(&params_->rgvarg[0]); }

HRESULT Call::Mismatch(unsigned i) const {
  if (arg_err_) *arg_err_ = RawIndex(i);
  return DISP_E_TYPEMISMATCH;
}

HRESULT Call::PutMismatch() const {
  if (arg_err_) *arg_err_ = 0;
  return DISP_E_TYPEMISMATCH;
}

namespace {

// Other types are converted, so the text "12" gives 12 and 2.6 is rounded to 3.
HRESULT ToLong(const VARIANT* v, long* out) {
  if (v->vt == VT_I4) {
    *out = v->lVal;
    return S_OK;
  }
  VARIANT c;
  if (!Convert(v, VT_I4, &c)) return DISP_E_TYPEMISMATCH;
  *out = c.lVal;
  return S_OK;
}

HRESULT ToText(const VARIANT* v, std::wstring* out) {
  if (v->vt == VT_BSTR) {
    out->assign(v->bstrVal ? v->bstrVal : L"", SysStringLen(v->bstrVal));
    return S_OK;
  }
  VARIANT c;
  if (!Convert(v, VT_BSTR, &c)) return DISP_E_TYPEMISMATCH;
  out->assign(c.bstrVal ? c.bstrVal : L"", SysStringLen(c.bstrVal));
  // The conversion allocated a new string; it is freed once its text has been copied.
  VariantClear(&c);
  return S_OK;
}

HRESULT ToBool(const VARIANT* v, bool* out) {
  if (v->vt == VT_BOOL) {
    *out = v->boolVal != VARIANT_FALSE;
    return S_OK;
  }
  VARIANT c;
  if (!Convert(v, VT_BOOL, &c)) return DISP_E_TYPEMISMATCH;
  *out = c.boolVal != VARIANT_FALSE;
  return S_OK;
}

}  // namespace

// Needs the argument to be there: one left out is reported as a type mismatch, so for optional
// ones test Arg first.
HRESULT Call::Long(unsigned i, long* out) const {
  const VARIANT* v = Arg(i);
  if (!v || FAILED(ToLong(v, out))) return Mismatch(i);
  return S_OK;
}

HRESULT Call::Text(unsigned i, std::wstring* out) const {
  const VARIANT* v = Arg(i);
  if (!v || FAILED(ToText(v, out))) return Mismatch(i);
  return S_OK;
}

HRESULT Call::Bool(unsigned i, bool* out) const {
  const VARIANT* v = Arg(i);
  if (!v || FAILED(ToBool(v, out))) return Mismatch(i);
  return S_OK;
}

// Text that is not a range is refused with the parser's own message, not as a type mismatch.
HRESULT Call::A1Range(unsigned i, RangeRef* out) {
  std::wstring text;
  if (HRESULT hr = Text(i, &text); FAILED(hr)) return hr;
  auto parsed = ParseA1Range(text);
  if (!parsed) return Refuse(L"\"" + text + L"\" is no cell or range: " + parsed.message() + L".");
  *out = *parsed;
  return S_OK;
}

HRESULT Call::PutText(std::wstring* out) const {
  return FAILED(ToText(&PutValue(), out)) ? PutMismatch() : S_OK;
}

HRESULT Call::PutBool(bool* out) const { return FAILED(ToBool(&PutValue(), out)) ? PutMismatch() : S_OK; }

// Takes over the caller's reference. If the caller wants no result, the object is released here,
// or it would leak. A null object is returned as an empty object reference.
HRESULT Call::Return(IDispatch* object) {
  if (!result_) {
    if (object) object->Release();
    return S_OK;
  }
  result_->vt = VT_DISPATCH;
  result_->pdispVal = object;
  return S_OK;
}

HRESULT Call::ReturnLong(long value) {
  if (result_) {
    result_->vt = VT_I4;
    result_->lVal = value;
  }
  return S_OK;
}

HRESULT Call::ReturnText(std::wstring_view text) {
  if (!result_) return S_OK;
  BSTR b = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  if (!b) return E_OUTOFMEMORY;
  result_->vt = VT_BSTR;
  result_->bstrVal = b;
  return S_OK;
}

// Moves the value: the result takes over any string or array, and `value` is reset so that
// clearing it later cannot free them twice.
HRESULT Call::ReturnVariant(VARIANT* value) {
  if (result_) {
    *result_ = *value;
  } else {
    VariantClear(value);
  }
  VariantInit(value);
  return S_OK;
}

namespace {
// Set once at a program's start, before any call is served.
const wchar_t* error_source = kErrorSource;
}  // namespace

// Keeps the pointer, not a copy, so the text must stay valid as long as calls may be refused.
void SetErrorSource(const wchar_t* source) { error_source = source; }

// The strings belong to the caller afterwards. The return value is DISP_E_EXCEPTION even when
// there is no place for details; `scode` travels only inside them.
HRESULT Call::Refuse(std::wstring_view description, HRESULT scode) {
  if (excep_) {
    *excep_ = EXCEPINFO{};
    excep_->bstrSource = SysAllocString(error_source);
    excep_->bstrDescription = SysAllocStringLen(description.data(), static_cast<UINT>(description.size()));
    excep_->scode = scode;
  }
  return DISP_E_EXCEPTION;
}

HRESULT DispatchObject::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // The private id yields the same IDispatch pointer as the public ones, and OwnObject relies on
  // that for its cast back.
  if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_OwnObject) {
    *ppv = static_cast<IDispatch*>(this);
  } else if (void* other = Interface(riid)) {
    *ppv = other;
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG DispatchObject::AddRef() { return ++refs_; }

// The last release deletes the object, so it must have been created with new. The count is kept in
// a local because the member is gone by then.
ULONG DispatchObject::Release() {
  ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT DispatchObject::GetTypeInfoCount(UINT* pctinfo) {
  if (!pctinfo) return E_INVALIDARG;
  *pctinfo = 0;
  return S_OK;
}

HRESULT DispatchObject::GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) {
  if (ppTInfo) *ppTInfo = nullptr;
  return E_NOTIMPL;
}

// No name is resolved: each id is set to unknown, so callers have to bring the numeric ids
// themselves.
HRESULT DispatchObject::GetIDsOfNames(REFIID riid, LPOLESTR*, UINT cNames, LCID, DISPID* rgDispId) {
  if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  if (!rgDispId) return E_INVALIDARG;
  for (UINT i = 0; i < cNames; ++i) rgDispId[i] = DISPID_UNKNOWN;
  return DISP_E_UNKNOWNNAME;
}

HRESULT DispatchObject::Invoke(DISPID dispIdMember, REFIID riid, LCID, WORD wFlags, DISPPARAMS* pDispParams,
                               VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) {
  if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  // Rejects inconsistent counts and null arrays up front; the Call's methods index these arrays
  // without checking again.
  if (pDispParams && (pDispParams->cNamedArgs > pDispParams->cArgs ||
                      (pDispParams->cArgs && !pDispParams->rgvarg) ||
                      (pDispParams->cNamedArgs && !pDispParams->rgdispidNamedArgs)))
    return E_INVALIDARG;
  // The caller's result may be uninitialised memory, so it is initialised rather than cleared.
  if (pVarResult) VariantInit(pVarResult);
  Call call(wFlags, pDispParams, pVarResult, pExcepInfo, puArgErr);
  // A C++ exception must not cross the COM boundary. It becomes an error code, and a result
  // already written is cleared.
  try {
    return Member(dispIdMember, call);
  } catch (const std::bad_alloc&) {
    if (pVarResult) VariantClear(pVarResult);
    return E_OUTOFMEMORY;
  } catch (...) {
    if (pVarResult) VariantClear(pVarResult);
    return E_UNEXPECTED;
  }
}

// Returns a borrowed pointer, or null for a foreign object. It stays valid only while the caller
// holds a reference.
DispatchObject* OwnObject(IUnknown* unknown) {
  if (!unknown) return nullptr;
  void* p = nullptr;
  if (unknown->QueryInterface(IID_OwnObject, &p) != S_OK || !p) return nullptr;
  auto* own = static_cast<DispatchObject*>(static_cast<IDispatch*>(p));
  own->Release();  // only the address is wanted; the caller holds its own reference
  return own;
}

}  // namespace sb::sheet::engine
