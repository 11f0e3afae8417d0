#pragma once
// A type library described in code: what a module publishes in place of a
// compiled type library file.
//
//   const sb::com::TypeLibDescription& Library() {
//     static const sb::com::TypeLibDescription library{
//         .libid = LIBID_SbondLib, .name = L"SbondLib", .helpString = L"Sbond 1.0 Type Library",
//         .lcid = 1033, .imports = {LIBID_stdole},
//         .interfaces = {{.iid = IID_IAppEventHandler, .name = L"IAppEventHandler",
//                         .helpString = L"IAppEventHandler Interface",
//                         .typeFlags = TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE,
//                         .members = {sb::com::Member<&IAppEventHandler::Enable>(L"Enable", 1, L"method Enable"),
//                                     sb::com::Member<&IAppEventHandler::Disable>(L"Disable", 2, L"method Disable")}}},
//         .classes = {{.clsid = CLSID_AppEventHandler, .name = L"AppEventHandler",
//                      .helpString = L"AppEventHandler Class", .defaultInterface = IID_IAppEventHandler}}};
//     return library;
//   }
//   SB_EXPORT_TYPELIB(Library)
//
// Member<&I::Method> reads the method's parameter types and its vtable slot
// from the member pointer, and builds the call that ITypeInfo::Invoke makes.
// Parameter types: LONG (VT_I4), SHORT (VT_I2), double (VT_R8), float
// (VT_R4), BSTR, IDispatch*, IUnknown* and VARIANT, all [in]; one last
// pointer parameter of those (LONG*, SHORT*, double*, float*, BSTR*,
// IDispatch**, IUnknown**, VARIANT*) is the [out, retval] result.
// VARIANT_BOOL is SHORT here, so a boolean parameter is declared as VARIANT.
// The slot comes from the member pointer's representation in the Itanium
// C++ ABI (this compiler's): a virtual member pointer holds 1 + the slot's
// byte offset.
#include <cstring>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "com/typelib.h"

namespace sb::com {

// Calls one member on `instance` (the interface pointer) with its [in]
// arguments coerced to their types, in declared order; `result`, when not
// null, receives the [out, retval] value.
using MemberInvoker = HRESULT (*)(void* instance, VARIANT* args, VARIANT* result);
// Builds the proxy of an interface over the dispatch proxy of its object
// (same shape as the marshalling's proxy factories).
using InterfaceProxyFactory = HRESULT (*)(IDispatch* dispatch, void** ppv);

struct ParamDescription {
  std::wstring_view name;
  VARTYPE vt = VT_VARIANT;
  USHORT flags = PARAMFLAG_FIN;
};

struct MemberDescription {
  const wchar_t* name = L"";
  DISPID dispid = DISPID_UNKNOWN;
  INVOKEKIND kind = INVOKE_FUNC;
  const wchar_t* helpString = nullptr;
  std::vector<ParamDescription> params;  // the [out, retval] one last
  int slot = -1;                         // vtable slot; -1 for a dispinterface member
  MemberInvoker invoke = nullptr;        // null for a dispinterface member
};

struct InterfaceDescription {
  IID iid{};
  const wchar_t* name = L"";
  const wchar_t* helpString = nullptr;
  WORD typeFlags = TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE;
  std::vector<MemberDescription> members;
  InterfaceProxyFactory proxy = nullptr;  // how another apartment calls it, when the module offers one
};

struct ClassDescription {
  CLSID clsid{};
  const wchar_t* name = L"";
  const wchar_t* helpString = nullptr;
  IID defaultInterface{};
  std::vector<IID> sourceInterfaces;  // outgoing (event) interfaces
};

struct TypeLibDescription {
  GUID libid{};
  const wchar_t* name = L"";
  const wchar_t* helpString = nullptr;
  WORD majorVersion = 1;
  WORD minorVersion = 0;
  LCID lcid = 0;
  WORD libFlags = 0;
  std::vector<GUID> imports;
  std::vector<InterfaceDescription> interfaces;
  std::vector<ClassDescription> classes;
};

// A new ITypeLib over `description`, which must outlive it (a static in the
// module that publishes it). E_INVALIDARG for a description with two types
// of one GUID or two members of one id and kind in an interface.
HRESULT CreateTypeLibFromDescription(const TypeLibDescription& description, ITypeLib** pptlib);

// The proxy factory the description of a type info's interface offers, or
// null (also for type infos not made from a description). The factory is
// code of the module that publishes the library and callers keep it (the
// marshaller remembers it), so handing it out keeps that module loaded for
// the rest of the process.
InterfaceProxyFactory ProxyFactoryOf(ITypeInfo* typeInfo);

// The type info of interface `iid` from the library its registration names
// (HKEY_CLASSES_ROOT\Interface\{iid}\TypeLib with its Version).
// REGDB_E_IIDNOTREG when the interface has no such registration; otherwise
// the failures of LoadRegTypeLib and GetTypeInfoOfGuid.
HRESULT LoadRegisteredTypeInfo(REFIID iid, ITypeInfo** ppTInfo);

namespace sb::com::typelib_detail {

template <class T>
struct InArg;  // [in] parameter types
template <> struct InArg<LONG> { static constexpr VARTYPE vt = VT_I4; static LONG Get(VARIANT& v) { return v.lVal; } };
template <> struct InArg<SHORT> { static constexpr VARTYPE vt = VT_I2; static SHORT Get(VARIANT& v) { return v.iVal; } };
template <> struct InArg<double> { static constexpr VARTYPE vt = VT_R8; static double Get(VARIANT& v) { return v.dblVal; } };
template <> struct InArg<float> { static constexpr VARTYPE vt = VT_R4; static float Get(VARIANT& v) { return v.fltVal; } };
template <> struct InArg<BSTR> { static constexpr VARTYPE vt = VT_BSTR; static BSTR Get(VARIANT& v) { return v.bstrVal; } };
template <> struct InArg<IDispatch*> {
  static constexpr VARTYPE vt = VT_DISPATCH;
  static IDispatch* Get(VARIANT& v) { return v.pdispVal; }
};
template <> struct InArg<IUnknown*> {
  static constexpr VARTYPE vt = VT_UNKNOWN;
  static IUnknown* Get(VARIANT& v) { return v.punkVal; }
};
template <> struct InArg<VARIANT> { static constexpr VARTYPE vt = VT_VARIANT; static VARIANT Get(VARIANT& v) { return v; } };

template <class T>
struct OutArg {
  static constexpr bool kIs = false;
};
// Each: the storage the callee fills and how it becomes the result variant.
template <VARTYPE VT, class S, S VARIANT::*Field>
struct OutArgOf {
  static constexpr bool kIs = true;
  static constexpr VARTYPE vt = VT;
  using Storage = S;
  static void Store(Storage& s, VARIANT* result) {
    if (result == nullptr) return Drop(s);
    result->vt = VT;
    result->*Field = s;
  }
  static void Drop(Storage& s) {
    if constexpr (VT == VT_BSTR) SysFreeString(s);
    if constexpr (VT == VT_DISPATCH || VT == VT_UNKNOWN)
      if (s) s->Release();
  }
};
template <> struct OutArg<LONG*> : OutArgOf<VT_I4, LONG, &VARIANT::lVal> {};
template <> struct OutArg<SHORT*> : OutArgOf<VT_I2, SHORT, &VARIANT::iVal> {};
template <> struct OutArg<double*> : OutArgOf<VT_R8, double, &VARIANT::dblVal> {};
template <> struct OutArg<float*> : OutArgOf<VT_R4, float, &VARIANT::fltVal> {};
template <> struct OutArg<BSTR*> : OutArgOf<VT_BSTR, BSTR, &VARIANT::bstrVal> {};
template <> struct OutArg<IDispatch**> : OutArgOf<VT_DISPATCH, IDispatch*, &VARIANT::pdispVal> {};
template <> struct OutArg<IUnknown**> : OutArgOf<VT_UNKNOWN, IUnknown*, &VARIANT::punkVal> {};
template <> struct OutArg<VARIANT*> {
  static constexpr bool kIs = true;
  static constexpr VARTYPE vt = VT_VARIANT;
  using Storage = VARIANT;
  static void Store(Storage& s, VARIANT* result) {
    if (result == nullptr) return static_cast<void>(VariantClear(&s));
    *result = s;
  }
};

template <class Mfp>
int SlotOf(Mfp mfp) {
  struct Representation {
    std::uintptr_t ptr;
    std::ptrdiff_t adj;
  };
  static_assert(sizeof(Mfp) == sizeof(Representation), "member pointers as the Itanium C++ ABI lays them out");
  Representation r;
  std::memcpy(&r, &mfp, sizeof r);
  return (r.ptr & 1) ? static_cast<int>((r.ptr - 1) / sizeof(void*)) : -1;
}

template <auto M>
struct Method;

template <class I, class... A, HRESULT (STDMETHODCALLTYPE I::*M)(A...)>
struct Method<M> {
  static constexpr std::size_t kCount = sizeof...(A);
  using Last = std::tuple_element_t<kCount == 0 ? 0 : kCount - 1, std::tuple<A..., void>>;
  static constexpr bool kHasOut = kCount > 0 && OutArg<Last>::kIs;
  static constexpr std::size_t kIn = kHasOut ? kCount - 1 : kCount;

  template <std::size_t N>
  using Arg = std::tuple_element_t<N, std::tuple<A...>>;

  template <std::size_t... Is>
  static HRESULT Call(I* self, VARIANT* args, VARIANT* result, std::index_sequence<Is...>) {
    if constexpr (kHasOut) {
      typename OutArg<Last>::Storage out{};
      HRESULT hr = (self->*M)(InArg<Arg<Is>>::Get(args[Is])..., &out);
      if (SUCCEEDED(hr)) OutArg<Last>::Store(out, result);
      return hr;
    } else {
      return (self->*M)(InArg<Arg<Is>>::Get(args[Is])...);
    }
  }
  static HRESULT Invoke(void* instance, VARIANT* args, VARIANT* result) {
    return Call(static_cast<I*>(instance), args, result, std::make_index_sequence<kIn>{});
  }

  template <std::size_t... Is>
  static std::vector<ParamDescription> Params(const std::vector<std::wstring_view>& names,
                                              std::index_sequence<Is...>) {
    std::vector<ParamDescription> params = {
        ParamDescription{Is < names.size() ? names[Is] : std::wstring_view(), InArg<Arg<Is>>::vt, PARAMFLAG_FIN}...};
    if constexpr (kHasOut) {
      params.push_back({kIn < names.size() ? names[kIn] : std::wstring_view(), OutArg<Last>::vt,
                        PARAMFLAG_FOUT | PARAMFLAG_FRETVAL});
    }
    return params;
  }
};

}  // namespace sb::com::typelib_detail

// The description of one method (or property accessor) of a dual interface.
// `paramNames` name the parameters in order, the retval one last.
template <auto M>
MemberDescription Member(const wchar_t* name, DISPID dispid, const wchar_t* helpString = nullptr,
                         INVOKEKIND kind = INVOKE_FUNC, std::vector<std::wstring_view> paramNames = {}) {
  using Shape = sb::com::typelib_detail::Method<M>;
  MemberDescription member;
  member.name = name;
  member.dispid = dispid;
  member.kind = kind;
  member.helpString = helpString;
  member.params = Shape::Params(paramNames, std::make_index_sequence<Shape::kIn>{});
  member.slot = sb::com::typelib_detail::SlotOf(M);
  member.invoke = &Shape::Invoke;
  return member;
}

}  // namespace sb::com

// The name of the function a type-library module exports.
#define SB_TYPELIB_EXPORT_SYMBOL "SbTypeLibrary"

// Exports `function` (returning const sb::com::TypeLibDescription&) as the
// module's type library.
#define SB_EXPORT_TYPELIB(function)                                                        \
  extern "C" __attribute__((visibility("default"))) const ::sb::com::TypeLibDescription* \
  SbTypeLibrary() {                                                                         \
    return &(function)();                                                                   \
  }
