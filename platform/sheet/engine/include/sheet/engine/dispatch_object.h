#pragma once
// The shape every automation object of the spreadsheet shares: reference
// counting, IUnknown and IDispatch, and the unpacking of one Invoke into a
// Call the object's member switch reads.
//
// How Invoke answers, for every object:
//   - riid other than IID_NULL: DISP_E_UNKNOWNINTERFACE;
//   - a member id the object does not have, or a kind the member is not
//     (a put on a read-only property): DISP_E_MEMBERNOTFOUND;
//   - named arguments other than a put's DISPID_PROPERTYPUT: DISP_E_NONAMEDARGS;
//   - too few or too many arguments: DISP_E_BADPARAMCOUNT; a required
//     argument passed as the "missing" marker (VT_ERROR holding
//     DISP_E_PARAMNOTFOUND): DISP_E_PARAMNOTOPTIONAL;
//   - an argument that does not convert to the member's type:
//     DISP_E_TYPEMISMATCH, *puArgErr the argument's index in rgvarg;
//   - an operation the spreadsheet refuses: DISP_E_EXCEPTION with EXCEPINFO
//     (source kErrorSource or the program's own, a description, scode kRefused).
// There is no type information: GetTypeInfoCount answers 0, GetTypeInfo
// E_NOTIMPL and GetIDsOfNames DISP_E_UNKNOWNNAME (callers use member ids).
#include <atomic>
#include <string>
#include <string_view>

#include "com/dispatch.h"
#include "sheet/engine/ids.h"
#include "sheet/model/cell_ref.h"

namespace sb::sheet::engine {

// One Invoke, unpacked. Argument indices count the member's declared
// arguments from 0 (rgvarg holds them in reverse order).
class Call {
 public:
  Call(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep, UINT* arg_err);

  bool get() const { return (flags_ & DISPATCH_PROPERTYGET) != 0; }
  bool method() const { return (flags_ & DISPATCH_METHOD) != 0; }
  bool put() const { return (flags_ & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0; }

  // A get or method call takes at most `most` arguments, the first
  // `required` of them given.
  [[nodiscard]] HRESULT Expect(unsigned required, unsigned most);
  // A put: exactly its value (the named DISPID_PROPERTYPUT) and `most`
  // further arguments at most.
  [[nodiscard]] HRESULT ExpectPut(unsigned most = 0);

  // The argument in declared order, by-reference values followed; null
  // when it was not passed or passed as the missing marker.
  const VARIANT* Arg(unsigned i) const;
  // A put's value, by-reference followed (ExpectPut has checked it is there).
  const VARIANT& PutValue() const;

  // Conversions of argument i (or of the put value) as automation converts;
  // DISP_E_TYPEMISMATCH with *puArgErr set when it does not convert.
  [[nodiscard]] HRESULT Long(unsigned i, long* out) const;
  [[nodiscard]] HRESULT Text(unsigned i, std::wstring* out) const;
  [[nodiscard]] HRESULT Bool(unsigned i, bool* out) const;
  [[nodiscard]] HRESULT PutText(std::wstring* out) const;
  [[nodiscard]] HRESULT PutBool(bool* out) const;
  // Argument i as a cell or range in A1 form; a text that is none is
  // refused as the spreadsheet refuses it, naming the text.
  [[nodiscard]] HRESULT A1Range(unsigned i, RangeRef* out);

  // Results: each fills the result variant when the caller gave one.
  // Return takes over the object's reference; null gives VT_DISPATCH null
  // (the spreadsheet's Nothing).
  HRESULT Return(IDispatch* object);
  HRESULT ReturnLong(long value);
  HRESULT ReturnText(std::wstring_view text);
  // Moves *value into the result (it is VT_EMPTY afterwards).
  HRESULT ReturnVariant(VARIANT* value);
  // The spreadsheet refused the operation: DISP_E_EXCEPTION and EXCEPINFO
  // with this description and code.
  HRESULT Refuse(std::wstring_view description, HRESULT scode = kRefused);

  // The index in rgvarg of argument i (for DISP_E_TYPEMISMATCH reports).
  UINT RawIndex(unsigned i) const;
  HRESULT Mismatch(unsigned i) const;
  HRESULT PutMismatch() const;

 private:
  unsigned Positional() const { return params_->cArgs - params_->cNamedArgs; }

  WORD flags_;
  DISPPARAMS* params_;
  VARIANT* result_;
  EXCEPINFO* excep_;
  UINT* arg_err_;
  DISPPARAMS none_{nullptr, nullptr, 0, 0};
};

// The source text of every automation exception this process raises, for a
// program whose objects answer the member table over another spreadsheet;
// `source` lives as long as the process. Set before any call is served.
void SetErrorSource(const wchar_t* source);

class DispatchObject : public IDispatch {
 public:
  DispatchObject(const DispatchObject&) = delete;
  DispatchObject& operator=(const DispatchObject&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) final;
  ULONG STDMETHODCALLTYPE AddRef() final;
  ULONG STDMETHODCALLTYPE Release() final;
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pctinfo) final;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) final;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                                          DISPID* rgDispId) final;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                                   DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                                   UINT* puArgErr) final;

 protected:
  DispatchObject() = default;
  virtual ~DispatchObject() = default;

  // The member `id` for this call; DISP_E_MEMBERNOTFOUND when there is none
  // of that kind. May throw std::bad_alloc (answered E_OUTOFMEMORY).
  virtual HRESULT Member(DISPID id, Call& call) = 0;
  // Interfaces besides IUnknown and IDispatch: the pointer to hand out
  // (not yet AddRef'ed) or null.
  virtual void* Interface(REFIID) { return nullptr; }

 private:
  std::atomic<ULONG> refs_{1};
};

// The engine's own object behind `unknown` when it lives in this process's
// engine (a proxy answers null); no reference is taken.
DispatchObject* OwnObject(IUnknown* unknown);
template <class T>
T* OwnObjectAs(IUnknown* unknown) {
  return dynamic_cast<T*>(OwnObject(unknown));
}

}  // namespace sb::sheet::engine
