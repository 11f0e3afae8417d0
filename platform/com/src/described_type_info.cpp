#include <cstdlib>
#include <cstring>

#include "base/text.h"
#include "com/error_info.h"
#include "described_typelib.h"

namespace sb::com {

namespace {

// What a dispatch flag asks for, as member kinds.
int KindsAsked(WORD wFlags) {
  // Flags can be combined: DISPATCH_METHOD | DISPATCH_PROPERTYGET gives INVOKE_FUNC |
  // INVOKE_PROPERTYGET, and a member of either kind then matches.
  int kinds = 0;
  if (wFlags & DISPATCH_METHOD) kinds |= INVOKE_FUNC;
  if (wFlags & DISPATCH_PROPERTYGET) kinds |= INVOKE_PROPERTYGET;
  if (wFlags & DISPATCH_PROPERTYPUT) kinds |= INVOKE_PROPERTYPUT;
  if (wFlags & DISPATCH_PROPERTYPUTREF) kinds |= INVOKE_PROPERTYPUTREF;
  return kinds;
}

// Such a parameter is not among the arguments a caller passes to Invoke; its value comes back
// through the result.
bool IsRetval(const ParamDescription& p) { return (p.flags & PARAMFLAG_FRETVAL) != 0; }

// The rgvarg index of declared argument `k` among `positional` positional ones.
UINT PositionalIndex(const DISPPARAMS* params, UINT k) { return params->cArgs - 1 - k; }

void FillException(HRESULT hr, EXCEPINFO* info) {
  std::memset(info, 0, sizeof *info);
  info->scode = hr;
  IErrorInfo* error = nullptr;
  // GetErrorInfo takes the error object off the thread. Without one, only scode is filled in and
  // the texts stay null; otherwise the texts are the caller's to free.
  if (GetErrorInfo(0, &error) == S_OK && error != nullptr) {
    error->GetSource(&info->bstrSource);
    error->GetDescription(&info->bstrDescription);
    error->GetHelpFile(&info->bstrHelpFile);
    error->GetHelpContext(&info->dwHelpContext);
    error->Release();
  }
}

}  // namespace

// Exactly one of `iface` and `cls` is expected to be set; a null iface_ marks a class throughout
// this code. Both point into the description and are not copied.
DescribedTypeInfo::DescribedTypeInfo(DescribedTypeLib* library, UINT index, const InterfaceDescription* iface,
                                     const ClassDescription* cls)
    : library_(library), index_(index), iface_(iface), cls_(cls) {}

HRESULT DescribedTypeInfo::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  // The private IID yields the same pointer as ITypeInfo. ProxyFactoryOf uses it to tell these
  // objects from other type infos before it reads their description.
  if (riid == IID_IUnknown || riid == IID_ITypeInfo || riid == IID_DescribedTypeInfo) {
    *ppv = static_cast<ITypeInfo*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

// A reference to a type info is a reference to the library, so holding one keeps the whole library
// alive.
ULONG DescribedTypeInfo::AddRef() { return library_->AddRef(); }
ULONG DescribedTypeInfo::Release() { return library_->Release(); }

TYPEKIND DescribedTypeInfo::kind() const {
  if (cls_) return TKIND_COCLASS;
  // Either flag is enough to report a dispatch interface; a class has been handled before iface_
  // is touched.
  return (iface_->typeFlags & (TYPEFLAG_FDUAL | TYPEFLAG_FDISPATCHABLE)) ? TKIND_DISPATCH : TKIND_INTERFACE;
}

HRESULT DescribedTypeInfo::GetTypeAttr(TYPEATTR** ppTypeAttr) {
  if (ppTypeAttr == nullptr) return E_INVALIDARG;
  // calloc leaves the fields not set below at zero.
  auto* attr = static_cast<TYPEATTR*>(std::calloc(1, sizeof(TYPEATTR)));
  if (attr == nullptr) return E_OUTOFMEMORY;
  const TypeLibDescription& lib = library_->description();
  attr->guid = guid();
  attr->lcid = lib.lcid;
  attr->memidConstructor = MEMBERID_NIL;
  attr->memidDestructor = MEMBERID_NIL;
  attr->typekind = kind();
  attr->cbAlignment = alignof(void*);
  attr->wMajorVerNum = lib.majorVersion;
  attr->wMinorVerNum = lib.minorVersion;
  attr->tdescAlias.vt = VT_EMPTY;
  if (iface_) {
    attr->cFuncs = static_cast<WORD>(iface_->members.size());
    attr->cImplTypes = 1;  // IDispatch
    int slots = 7;        // IUnknown and IDispatch come first
    // The table must reach the highest slot in use. A highest slot of 9 gives 10 slots, or 80
    // bytes with 8-byte pointers; members with a negative slot change nothing.
    for (const auto& m : iface_->members)
      if (m.slot + 1 > slots) slots = m.slot + 1;
    attr->cbSizeVft = static_cast<WORD>(slots * sizeof(void*));
    attr->cbSizeInstance = sizeof(void*);
    attr->wTypeFlags = iface_->typeFlags;
  } else {
    attr->cImplTypes = static_cast<WORD>(1 + cls_->sourceInterfaces.size());
    attr->wTypeFlags = TYPEFLAG_FCANCREATE;
  }
  *ppTypeAttr = attr;
  return S_OK;
}

void DescribedTypeInfo::ReleaseTypeAttr(TYPEATTR* pTypeAttr) { std::free(pTypeAttr); }

HRESULT DescribedTypeInfo::GetFuncDesc(UINT index, FUNCDESC** ppFuncDesc) {
  if (ppFuncDesc == nullptr) return E_INVALIDARG;
  *ppFuncDesc = nullptr;
  if (iface_ == nullptr || index >= iface_->members.size()) return TYPE_E_ELEMENTNOTFOUND;
  const MemberDescription& m = iface_->members[index];
  std::size_t n = m.params.size();
  // One block: the description, then its parameters, then the pointed-to
  // types of the out parameters; ReleaseFuncDesc frees it whole.
  std::size_t size = sizeof(FUNCDESC) + n * (sizeof(ELEMDESC) + sizeof(TYPEDESC));
  auto* block = static_cast<char*>(std::calloc(1, size));
  if (block == nullptr) return E_OUTOFMEMORY;
  auto* desc = reinterpret_cast<FUNCDESC*>(block);
  auto* elems = reinterpret_cast<ELEMDESC*>(block + sizeof(FUNCDESC));
  auto* pointees = reinterpret_cast<TYPEDESC*>(block + sizeof(FUNCDESC) + n * sizeof(ELEMDESC));
  desc->memid = m.dispid;
  // A negative slot means the member has no place in the function table and can only be called
  // through Invoke.
  desc->funckind = m.slot >= 0 ? FUNC_PUREVIRTUAL : FUNC_DISPATCH;
  desc->invkind = m.kind;
  desc->callconv = CC_STDCALL;
  desc->cParams = static_cast<SHORT>(n);
  // Slots become byte offsets: slot 7, the first after IDispatch, gives 56 with 8-byte pointers.
  desc->oVft = static_cast<SHORT>(m.slot >= 0 ? m.slot * static_cast<int>(sizeof(void*)) : 0);
  desc->elemdescFunc.tdesc.vt = m.slot >= 0 ? VT_HRESULT : VT_VOID;
  desc->lprgelemdescParam = n ? elems : nullptr;
  for (std::size_t i = 0; i < n; ++i) {
    const ParamDescription& p = m.params[i];
    elems[i].paramdesc.wParamFlags = p.flags;
    // For an out parameter the description holds the type pointed to, so VT_BSTR is reported as
    // VT_PTR to VT_BSTR. Retval parameters are listed here too, unlike in Invoke.
    if (p.flags & PARAMFLAG_FOUT) {
      pointees[i].vt = p.vt;
      elems[i].tdesc.vt = VT_PTR;
      elems[i].tdesc.lptdesc = &pointees[i];
    } else {
      elems[i].tdesc.vt = p.vt;
    }
  }
  *ppFuncDesc = desc;
  return S_OK;
}

void DescribedTypeInfo::ReleaseFuncDesc(FUNCDESC* pFuncDesc) { std::free(pFuncDesc); }

HRESULT DescribedTypeInfo::GetNames(MEMBERID memid, BSTR* rgBstrNames, UINT cMaxNames, UINT* pcNames) {
  if (rgBstrNames == nullptr || pcNames == nullptr) return E_INVALIDARG;
  *pcNames = 0;
  if (iface_ == nullptr) return TYPE_E_ELEMENTNOTFOUND;
  for (const auto& m : iface_->members) {
    if (m.dispid != memid) continue;
    // The member's name comes first, then its parameters in order. Only the first member with this
    // id is used.
    std::vector<std::wstring> names{m.name};
    for (const auto& p : m.params) names.emplace_back(p.name);
    UINT count = 0;
    // Stops at cMaxNames without an error; *pcNames tells how many were written.
    for (; count < cMaxNames && count < names.size(); ++count) {
      rgBstrNames[count] = SysAllocStringLen(names[count].data(), static_cast<UINT>(names[count].size()));
      // Frees the names made so far, so on failure the caller owns none and *pcNames is still 0.
      if (rgBstrNames[count] == nullptr) {
        while (count > 0) SysFreeString(rgBstrNames[--count]);
        return E_OUTOFMEMORY;
      }
    }
    *pcNames = count;
    return S_OK;
  }
  return TYPE_E_ELEMENTNOTFOUND;
}

HRESULT DescribedTypeInfo::GetIDsOfNames(LPOLESTR* rgszNames, UINT cNames, MEMBERID* pMemId) {
  if (rgszNames == nullptr || pMemId == nullptr || cNames == 0) return E_INVALIDARG;
  for (UINT i = 0; i < cNames; ++i) pMemId[i] = MEMBERID_NIL;
  if (iface_ == nullptr || rgszNames[0] == nullptr) return DISP_E_UNKNOWNNAME;
  const MemberDescription* member = nullptr;
  for (const auto& m : iface_->members) {
    if (EqualsNoCase(m.name, rgszNames[0])) {
      member = &m;
      break;
    }
  }
  if (member == nullptr) return DISP_E_UNKNOWNNAME;
  pMemId[0] = member->dispid;
  HRESULT hr = S_OK;
  for (UINT i = 1; i < cNames; ++i) {
    for (std::size_t k = 0; k < member->params.size(); ++k)
      if (rgszNames[i] != nullptr && !member->params[k].name.empty() &&
          EqualsNoCase(member->params[k].name, rgszNames[i]))
        pMemId[i] = static_cast<MEMBERID>(k);
    if (pMemId[i] == MEMBERID_NIL) hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

const MemberDescription* DescribedTypeInfo::FindMember(MEMBERID memid, WORD wFlags, bool* idKnown) const {
  *idKnown = false;
  if (iface_ == nullptr) return nullptr;
  int asked = KindsAsked(wFlags);
  for (const auto& m : iface_->members) {
    if (m.dispid != memid) continue;
    *idKnown = true;
    // A getter and a setter may share an id; the kind tells them apart. If the flags allow both,
    // the one described first is taken.
    if (asked & m.kind) return &m;
  }
  return nullptr;
}

HRESULT DescribedTypeInfo::Invoke(PVOID pvInstance, MEMBERID memid, WORD wFlags, DISPPARAMS* params,
                                  VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) {
  if (pvInstance == nullptr || params == nullptr) return E_INVALIDARG;
  // Checked before any subtraction or indexing below: more named arguments than arguments would
  // make the positional count wrap around.
  if (params->cNamedArgs > params->cArgs || (params->cArgs && params->rgvarg == nullptr) ||
      (params->cNamedArgs && params->rgdispidNamedArgs == nullptr))
    return E_INVALIDARG;
  bool idKnown = false;
  const MemberDescription* member = FindMember(memid, wFlags, &idKnown);
  if (member == nullptr || member->invoke == nullptr) return DISP_E_MEMBERNOTFOUND;

  std::vector<const ParamDescription*> inParams;
  for (const auto& p : member->params)
    if (!IsRetval(p)) inParams.push_back(&p);
  const UINT n = static_cast<UINT>(inParams.size());
  const UINT positional = params->cArgs - params->cNamedArgs;
  if (positional > n) return DISP_E_BADPARAMCOUNT;

  // Which rgvarg entry feeds each declared parameter.
  constexpr UINT kUnset = ~0u;
  std::vector<UINT> source(n, kUnset);
  // rgvarg holds the named arguments first, then the positional ones in reverse. With cArgs 3 and
  // one named, parameter 0 reads entry 2, parameter 1 reads entry 1, and entry 0 is the named one.
  for (UINT k = 0; k < positional; ++k) source[k] = PositionalIndex(params, k);
  bool isPut = (member->kind & (INVOKE_PROPERTYPUT | INVOKE_PROPERTYPUTREF)) != 0;
  for (UINT i = 0; i < params->cNamedArgs; ++i) {
    DISPID id = params->rgdispidNamedArgs[i];
    // In a property put the new value is named DISPID_PROPERTYPUT and belongs to the last
    // parameter, after any index arguments. Other ids are parameter positions.
    UINT k = (id == DISPID_PROPERTYPUT && isPut && n > 0) ? n - 1 : static_cast<UINT>(id);
    // Refuses negative ids, positions past the end and a parameter that already has an argument.
    if ((id < 0 && !(id == DISPID_PROPERTYPUT && isPut)) || k >= n || source[k] != kUnset) {
      if (puArgErr) *puArgErr = i;
      return DISP_E_PARAMNOTFOUND;
    }
    source[k] = i;
  }

  std::vector<VARIANT> args(n);
  // All variants are initialised before the first early return, because clearArgs clears the whole
  // array, including entries not yet converted.
  for (auto& a : args) VariantInit(&a);
  auto clearArgs = [&args] {
    for (auto& a : args) VariantClear(&a);
  };
  for (UINT k = 0; k < n; ++k) {
    if (source[k] == kUnset) {
      clearArgs();
      return DISP_E_PARAMNOTOPTIONAL;
    }
    const VARIANT& given = params->rgvarg[source[k]];
    // This error value is the usual mark for an omitted argument. A VARIANT parameter receives it
    // and can react to it; a parameter of another type cannot hold it, so the call fails.
    if (given.vt == VT_ERROR && given.scode == DISP_E_PARAMNOTFOUND && inParams[k]->vt != VT_VARIANT) {
      clearArgs();
      return DISP_E_PARAMNOTOPTIONAL;
    }
    // A VARIANT parameter gets a copy with any reference resolved; other types are converted to
    // the declared one, such as VT_I4 to VT_BSTR.
    HRESULT hr = inParams[k]->vt == VT_VARIANT ? VariantCopyInd(&args[k], &given)
                                               : VariantChangeType(&args[k], &given, 0, inParams[k]->vt);
    if (FAILED(hr)) {
      clearArgs();
      // Reports the index in rgvarg, not the parameter's position, as callers of Invoke expect.
      if (puArgErr) *puArgErr = source[k];
      return hr == DISP_E_OVERFLOW ? hr : DISP_E_TYPEMISMATCH;
    }
  }

  VARIANT result;
  VariantInit(&result);
  HRESULT hr = member->invoke(pvInstance, args.data(), &result);
  // The converted arguments are freed before the result is looked at, so success and failure both
  // pass here.
  clearArgs();
  if (FAILED(hr)) {
    VariantClear(&result);
    // Without an EXCEPINFO the member's own code is returned and the thread's error object is left
    // in place. Otherwise the code moves into scode and the caller sees DISP_E_EXCEPTION.
    if (pExcepInfo == nullptr) return hr;
    FillException(hr, pExcepInfo);
    return DISP_E_EXCEPTION;
  }
  if (pVarResult != nullptr) {
    // The old value is cleared, so the caller must pass an initialised variant. The result is then
    // moved in bitwise and must not be cleared here.
    VariantClear(pVarResult);
    *pVarResult = result;
  } else {
    VariantClear(&result);
  }
  return hr;
}

HRESULT DescribedTypeInfo::GetDocumentation(MEMBERID memid, BSTR* pBstrName, BSTR* pBstrDocString,
                                            DWORD* pdwHelpContext, BSTR* pBstrHelpFile) {
  const wchar_t* name = nullptr;
  const wchar_t* help = nullptr;
  // MEMBERID_NIL asks about the type itself rather than a member.
  if (memid == MEMBERID_NIL) {
    name = this->name();
    help = helpString();
  } else {
    bool found = false;
    if (iface_) {
      for (const auto& m : iface_->members) {
        if (m.dispid == memid) {
          name = m.name;
          help = m.helpString;
          found = true;
          break;
        }
      }
    }
    if (!found) return TYPE_E_ELEMENTNOTFOUND;
  }
  if (pdwHelpContext) *pdwHelpContext = 0;
  if (pBstrHelpFile) *pBstrHelpFile = nullptr;
  if (!CopyText(name, pBstrName)) return E_OUTOFMEMORY;
  if (!CopyText(help, pBstrDocString)) {
    // A failed call must not leave the caller with the first string.
    if (pBstrName) SysFreeString(*pBstrName);
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT DescribedTypeInfo::GetContainingTypeLib(ITypeLib** ppTLib, UINT* pIndex) {
  if (ppTLib == nullptr) return E_INVALIDARG;
  *ppTLib = library_;
  library_->AddRef();
  if (pIndex) *pIndex = index_;
  return S_OK;
}

}  // namespace sb::com
