#pragma once
// The ITypeLib and ITypeInfo objects made from a description in code
// (private to sb_com).
#include <atomic>
#include <memory>
#include <vector>

#include "com/typelib_description.h"

namespace sb::com {

class DescribedTypeLib;

// {3E9C5B71-6A2D-4F08-B1C4-5D7E8F90A1B2}: asks a type info whether it is one of these.
inline constexpr IID IID_DescribedTypeInfo = {0x3E9C5B71, 0x6A2D, 0x4F08,
                                              {0xB1, 0xC4, 0x5D, 0x7E, 0x8F, 0x90, 0xA1, 0xB2}};

// One interface or class of a described library. It lives inside its
// library and shares the library's reference count.
class DescribedTypeInfo final : public ITypeInfo {
 public:
  DescribedTypeInfo(DescribedTypeLib* library, UINT index, const InterfaceDescription* iface,
                    const ClassDescription* cls);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE GetTypeAttr(TYPEATTR** ppTypeAttr) override;
  HRESULT STDMETHODCALLTYPE GetFuncDesc(UINT index, FUNCDESC** ppFuncDesc) override;
  HRESULT STDMETHODCALLTYPE GetNames(MEMBERID memid, BSTR* rgBstrNames, UINT cMaxNames, UINT* pcNames) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(LPOLESTR* rgszNames, UINT cNames, MEMBERID* pMemId) override;
  HRESULT STDMETHODCALLTYPE Invoke(PVOID pvInstance, MEMBERID memid, WORD wFlags, DISPPARAMS* pDispParams,
                                   VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) override;
  HRESULT STDMETHODCALLTYPE GetDocumentation(MEMBERID memid, BSTR* pBstrName, BSTR* pBstrDocString,
                                             DWORD* pdwHelpContext, BSTR* pBstrHelpFile) override;
  HRESULT STDMETHODCALLTYPE GetContainingTypeLib(ITypeLib** ppTLib, UINT* pIndex) override;
  void STDMETHODCALLTYPE ReleaseTypeAttr(TYPEATTR* pTypeAttr) override;
  void STDMETHODCALLTYPE ReleaseFuncDesc(FUNCDESC* pFuncDesc) override;

  const GUID& guid() const { return iface_ ? iface_->iid : cls_->clsid; }
  TYPEKIND kind() const;
  const InterfaceDescription* iface() const { return iface_; }
  const wchar_t* name() const { return iface_ ? iface_->name : cls_->name; }
  const wchar_t* helpString() const { return iface_ ? iface_->helpString : cls_->helpString; }

 private:
  const MemberDescription* FindMember(MEMBERID memid, WORD wFlags, bool* idKnown) const;

  DescribedTypeLib* library_;
  UINT index_;
  const InterfaceDescription* iface_;
  const ClassDescription* cls_;
};

class DescribedTypeLib final : public ITypeLib {
 public:
  // `module`, when given, is the loaded module the description lives in:
  // the library holds it open and closes it when the library goes.
  explicit DescribedTypeLib(const TypeLibDescription& description, void* module = nullptr);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override;

  UINT STDMETHODCALLTYPE GetTypeInfoCount() override { return static_cast<UINT>(infos_.size()); }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, ITypeInfo** ppTInfo) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfoType(UINT index, TYPEKIND* pTKind) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** ppTinfo) override;
  HRESULT STDMETHODCALLTYPE GetLibAttr(TLIBATTR** ppTLibAttr) override;
  HRESULT STDMETHODCALLTYPE GetDocumentation(INT index, BSTR* pBstrName, BSTR* pBstrDocString,
                                             DWORD* pdwHelpContext, BSTR* pBstrHelpFile) override;
  void STDMETHODCALLTYPE ReleaseTLibAttr(TLIBATTR* pTLibAttr) override;

  const TypeLibDescription& description() const { return description_; }

 private:
  ~DescribedTypeLib();
  const TypeLibDescription& description_;
  void* module_;
  std::vector<std::unique_ptr<DescribedTypeInfo>> infos_;
  std::atomic<ULONG> refs_{1};
};

// CreateTypeLibFromDescription for a description in a loaded module: the
// library takes over the module handle (dlopen) and closes it at its end; on
// failure the caller still owns the handle.
HRESULT CreateTypeLibFromModule(const TypeLibDescription& description, void* module, ITypeLib** pptlib);

// Sets *out to a new BSTR of `text` (null for a null text); false when memory runs out.
bool CopyText(const wchar_t* text, BSTR* out);

}  // namespace sb::com
