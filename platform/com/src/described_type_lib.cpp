/*
 * Builds a type library over a description and manages its lifetime. The creation functions check
 * the description for duplicates before they make the library, which then builds one type info per
 * interface and class and hands those out. One reference count covers the library and its type
 * infos; when it reaches zero, the module holding the description is closed if one was given.
 * ProxyFactoryOf reads a proxy factory from such a type info and keeps the factory's module
 * loaded.
 */
#include <dlfcn.h>

#include <cstdlib>
#include <mutex>
#include <new>
#include <set>

#include "base/text.h"
#include "described_typelib.h"

namespace sb::com {

bool CopyText(const wchar_t* text, BSTR* out) {
  // Callers may leave out a string they don't want; that counts as success, as does a null text.
  if (out == nullptr) return true;
  *out = text ? SysAllocString(text) : nullptr;
  return text == nullptr || *out != nullptr;
}

// Keeps a reference to the description, not a copy, so it must outlive the library.
DescribedTypeLib::DescribedTypeLib(const TypeLibDescription& description, void* module)
    : description_(description), module_(module) {
  // Indexes run through the interfaces first and then the classes: with two interfaces and one
  // class, the class has index 2.
  UINT index = 0;
  for (const auto& iface : description.interfaces)
    infos_.push_back(std::make_unique<DescribedTypeInfo>(this, index++, &iface, nullptr));
  for (const auto& cls : description.classes)
    infos_.push_back(std::make_unique<DescribedTypeInfo>(this, index++, nullptr, &cls));
}

DescribedTypeLib::~DescribedTypeLib() {
  // The type infos point into the description, which may lie in the module, so they go before it
  // is closed.
  infos_.clear();
  if (module_ != nullptr) dlclose(module_);
}

HRESULT DescribedTypeLib::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_ITypeLib) {
    *ppv = static_cast<ITypeLib*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

ULONG DescribedTypeLib::Release() {
  ULONG left = --refs_;
  // `left` is a local copy because refs_ is gone after the delete.
  if (left == 0) delete this;
  return left;
}

HRESULT DescribedTypeLib::GetTypeInfo(UINT index, ITypeInfo** ppTInfo) {
  if (ppTInfo == nullptr) return E_INVALIDARG;
  *ppTInfo = nullptr;
  if (index >= infos_.size()) return TYPE_E_ELEMENTNOTFOUND;
  *ppTInfo = infos_[index].get();
  // This is the reference for the returned type info, whose Release comes back to this object.
  AddRef();
  return S_OK;
}

HRESULT DescribedTypeLib::GetTypeInfoType(UINT index, TYPEKIND* pTKind) {
  if (pTKind == nullptr) return E_INVALIDARG;
  if (index >= infos_.size()) return TYPE_E_ELEMENTNOTFOUND;
  *pTKind = infos_[index]->kind();
  return S_OK;
}

HRESULT DescribedTypeLib::GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** ppTinfo) {
  if (ppTinfo == nullptr) return E_INVALIDARG;
  *ppTinfo = nullptr;
  for (auto& info : infos_) {
    // At most one type can match, since creation refuses duplicate GUIDs.
    if (info->guid() == guid) {
      *ppTinfo = info.get();
      AddRef();
      return S_OK;
    }
  }
  return TYPE_E_ELEMENTNOTFOUND;
}

HRESULT DescribedTypeLib::GetLibAttr(TLIBATTR** ppTLibAttr) {
  if (ppTLibAttr == nullptr) return E_INVALIDARG;
  auto* attr = static_cast<TLIBATTR*>(std::calloc(1, sizeof(TLIBATTR)));
  if (attr == nullptr) return E_OUTOFMEMORY;
  attr->guid = description_.libid;
  attr->lcid = description_.lcid;
  attr->syskind = SYS_WIN32;
  attr->wMajorVerNum = description_.majorVersion;
  attr->wMinorVerNum = description_.minorVersion;
  attr->wLibFlags = description_.libFlags;
  *ppTLibAttr = attr;
  return S_OK;
}

void DescribedTypeLib::ReleaseTLibAttr(TLIBATTR* pTLibAttr) { std::free(pTLibAttr); }

HRESULT DescribedTypeLib::GetDocumentation(INT index, BSTR* pBstrName, BSTR* pBstrDocString, DWORD* pdwHelpContext,
                                           BSTR* pBstrHelpFile) {
  const wchar_t* name = nullptr;
  const wchar_t* help = nullptr;
  // Index -1 asks about the library itself.
  if (index == -1) {
    name = description_.name;
    help = description_.helpString;
  } else if (index >= 0 && static_cast<std::size_t>(index) < infos_.size()) {
    name = infos_[static_cast<std::size_t>(index)]->name();
    help = infos_[static_cast<std::size_t>(index)]->helpString();
  } else {
    return TYPE_E_ELEMENTNOTFOUND;
  }
  if (pdwHelpContext) *pdwHelpContext = 0;
  if (pBstrHelpFile) *pBstrHelpFile = nullptr;
  if (!CopyText(name, pBstrName)) return E_OUTOFMEMORY;
  if (!CopyText(help, pBstrDocString)) {
    // On failure the caller receives no string to free.
    if (pBstrName) SysFreeString(*pBstrName);
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

}  // namespace sb::com

using sb::com::TypeLibDescription;

HRESULT sb::com::CreateTypeLibFromDescription(const TypeLibDescription& description, ITypeLib** pptlib) {
  return CreateTypeLibFromModule(description, nullptr, pptlib);
}

// Constructing the library is the last step, so a failed check leaves the module handle untouched.
HRESULT sb::com::CreateTypeLibFromModule(const TypeLibDescription& description, void* module, ITypeLib** pptlib) {
  if (pptlib == nullptr) return E_INVALIDARG;
  *pptlib = nullptr;
  // Two types of one GUID, or two members of one id and kind, would make
  // lookups ambiguous.
  std::vector<GUID> seen;
  // One list serves interfaces and classes alike, so a class may not reuse an interface's GUID
  // either.
  auto fresh = [&seen](const GUID& g) {
    for (const GUID& s : seen)
      if (s == g) return false;
    seen.push_back(g);
    return true;
  };
  for (const auto& iface : description.interfaces) {
    if (!fresh(iface.iid)) return E_INVALIDARG;
    // Compares each pair once. A getter and a setter may share id 5, but two getters with id 5 are
    // refused.
    for (std::size_t i = 0; i < iface.members.size(); ++i)
      for (std::size_t k = i + 1; k < iface.members.size(); ++k)
        if (iface.members[i].dispid == iface.members[k].dispid && iface.members[i].kind == iface.members[k].kind)
          return E_INVALIDARG;
  }
  for (const auto& cls : description.classes)
    if (!fresh(cls.clsid)) return E_INVALIDARG;
  *pptlib = new (std::nothrow) DescribedTypeLib(description, module);
  return *pptlib ? S_OK : E_OUTOFMEMORY;
}

namespace {

// Keeps the module that holds `code` loaded for the rest of the process
// (one extra reference per module, never given back).
void PinModuleOf(const void* code) {
  static std::mutex mutex;
  static std::set<void*> pinned;
  Dl_info where{};
  if (dladdr(code, &where) == 0 || where.dli_fname == nullptr) return;
  // RTLD_NOLOAD finds the module only if it is already loaded, and a success adds a reference to
  // it.
  void* handle = dlopen(where.dli_fname, RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return;  // the executable, or not a loaded module
  std::lock_guard lock(mutex);
  // A module already in the set gives its new reference back, so three calls for one module leave
  // a single extra reference.
  if (!pinned.insert(handle).second) dlclose(handle);
}

}  // namespace

sb::com::InterfaceProxyFactory sb::com::ProxyFactoryOf(ITypeInfo* typeInfo) {
  if (typeInfo == nullptr) return nullptr;
  DescribedTypeInfo* ours = nullptr;
  // Type infos of another kind don't know this IID and end here with null.
  if (FAILED(typeInfo->QueryInterface(IID_DescribedTypeInfo, reinterpret_cast<void**>(&ours)))) return nullptr;
  InterfaceProxyFactory factory = ours->iface() ? ours->iface()->proxy : nullptr;
  // Must come before the Release below: that may drop the last reference and close the module the
  // factory's code lies in.
  if (factory != nullptr) PinModuleOf(reinterpret_cast<const void*>(factory));
  ours->Release();
  return factory;
}
