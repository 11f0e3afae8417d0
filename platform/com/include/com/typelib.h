#pragma once
// Type information: what a type library tells about its interfaces (member
// ids, names, parameter types, vtable slots), and how it is found.
//
// A "type library file" on this platform is a module (shared library) that
// exports the function SB_TYPELIB_EXPORT_SYMBOL, which hands out the
// library's description in code (com/typelib_description.h). LoadTypeLib
// loads the module and asks it; the TypeLib registry keys name the module's
// path, as they name a .tlb or .dll on the platform. A loaded library holds
// the module open (the description and its calls live in it) until the
// library's last reference goes, so a module that releases what it loaded
// can still be unloaded.
//
// Type information here covers dual interfaces, dispinterfaces and classes.
// A dual interface's type info is of kind TKIND_DISPATCH with TYPEFLAG_FDUAL;
// its functions are the interface's own (the seven of IUnknown and IDispatch
// are not listed), each with the vtable offset (oVft) of its slot.
#include "com/dispatch.h"

// {00020401-0000-0000-C000-000000000046}
inline constexpr IID IID_ITypeInfo = {0x00020401, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
// {00020402-0000-0000-C000-000000000046}
inline constexpr IID IID_ITypeLib = {0x00020402, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
// The standard marshalers named by ProxyStubClsid32: the one for
// dispinterfaces and the one for OLE-automation (dual) interfaces, which
// works from the registered type library.
// {00020420-0000-0000-C000-000000000046}
inline constexpr CLSID CLSID_PSDispatch = {0x00020420, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
// {00020424-0000-0000-C000-000000000046}
inline constexpr CLSID CLSID_PSOAInterface = {0x00020424, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
// The standard OLE library every automation library imports.
// {00020430-0000-0000-C000-000000000046}
inline constexpr GUID LIBID_stdole = {0x00020430, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

#define MEMBERID_NIL DISPID_UNKNOWN

enum TYPEKIND {
  TKIND_ENUM = 0,
  TKIND_RECORD = 1,
  TKIND_MODULE = 2,
  TKIND_INTERFACE = 3,
  TKIND_DISPATCH = 4,
  TKIND_COCLASS = 5,
  TKIND_ALIAS = 6,
  TKIND_UNION = 7,
};

enum SYSKIND { SYS_WIN16 = 0, SYS_WIN32 = 1, SYS_MAC = 2, SYS_WIN64 = 3 };

enum INVOKEKIND {
  INVOKE_FUNC = 1,
  INVOKE_PROPERTYGET = 2,
  INVOKE_PROPERTYPUT = 4,
  INVOKE_PROPERTYPUTREF = 8,
};

enum FUNCKIND { FUNC_VIRTUAL = 0, FUNC_PUREVIRTUAL = 1, FUNC_NONVIRTUAL = 2, FUNC_STATIC = 3, FUNC_DISPATCH = 4 };
enum CALLCONV { CC_CDECL = 1, CC_STDCALL = 4 };

// Type flags.
#define TYPEFLAG_FAPPOBJECT 0x01
#define TYPEFLAG_FCANCREATE 0x02
#define TYPEFLAG_FHIDDEN 0x10
#define TYPEFLAG_FDUAL 0x40
#define TYPEFLAG_FNONEXTENSIBLE 0x80
#define TYPEFLAG_FOLEAUTOMATION 0x100
#define TYPEFLAG_FDISPATCHABLE 0x1000

// Parameter flags.
#define PARAMFLAG_NONE 0x00
#define PARAMFLAG_FIN 0x01
#define PARAMFLAG_FOUT 0x02
#define PARAMFLAG_FLCID 0x04
#define PARAMFLAG_FRETVAL 0x08
#define PARAMFLAG_FOPT 0x10
#define PARAMFLAG_FHASDEFAULT 0x20

// Library flags.
#define LIBFLAG_FRESTRICTED 0x01
#define LIBFLAG_FCONTROL 0x02
#define LIBFLAG_FHIDDEN 0x04
#define LIBFLAG_FHASDISKIMAGE 0x08

struct TYPEDESC {
  TYPEDESC* lptdesc;  // the pointed-to type for VT_PTR, else null
  VARTYPE vt;
};

struct PARAMDESC {
  void* pparamdescex;
  USHORT wParamFlags;
};

struct ELEMDESC {
  TYPEDESC tdesc;
  PARAMDESC paramdesc;
};

struct FUNCDESC {
  MEMBERID memid;
  SCODE* lprgscode;
  ELEMDESC* lprgelemdescParam;  // cParams entries
  FUNCKIND funckind;
  INVOKEKIND invkind;
  CALLCONV callconv;
  SHORT cParams;
  SHORT cParamsOpt;
  SHORT oVft;  // byte offset of the function's slot in the interface's vtable
  SHORT cScodes;
  ELEMDESC elemdescFunc;  // the result: VT_HRESULT for a plain method
  WORD wFuncFlags;
};

struct TYPEATTR {
  GUID guid;
  LCID lcid;
  DWORD dwReserved;
  MEMBERID memidConstructor;
  MEMBERID memidDestructor;
  LPOLESTR lpstrSchema;
  ULONG cbSizeInstance;
  TYPEKIND typekind;
  WORD cFuncs;
  WORD cVars;
  WORD cImplTypes;
  WORD cbSizeVft;  // bytes of the vtable, IUnknown and IDispatch slots included
  WORD cbAlignment;
  WORD wTypeFlags;
  WORD wMajorVerNum;
  WORD wMinorVerNum;
  TYPEDESC tdescAlias;
  PARAMDESC idldescType;
};

struct TLIBATTR {
  GUID guid;
  LCID lcid;
  SYSKIND syskind;
  WORD wMajorVerNum;
  WORD wMinorVerNum;
  WORD wLibFlags;
};

struct ITypeLib;

// The platform's members, less those about variables, type composition, DLL
// entries and instance creation, which nothing here needs.
struct ITypeInfo : IUnknown {
  // *ppTypeAttr is freed with ReleaseTypeAttr.
  virtual HRESULT STDMETHODCALLTYPE GetTypeAttr(TYPEATTR** ppTypeAttr) = 0;
  // The index-th function (0 to cFuncs-1); TYPE_E_ELEMENTNOTFOUND past the
  // last. *ppFuncDesc is freed with ReleaseFuncDesc.
  virtual HRESULT STDMETHODCALLTYPE GetFuncDesc(UINT index, FUNCDESC** ppFuncDesc) = 0;
  // The member's name then its parameters' names, up to cMaxNames BSTRs the
  // caller frees. TYPE_E_ELEMENTNOTFOUND for an unknown member.
  virtual HRESULT STDMETHODCALLTYPE GetNames(MEMBERID memid, BSTR* rgBstrNames, UINT cMaxNames, UINT* pcNames) = 0;
  // Names (ignoring case) to member ids; parameter names (after the first)
  // give the parameter's position. DISP_E_UNKNOWNNAME with MEMBERID_NIL for
  // each name not found.
  virtual HRESULT STDMETHODCALLTYPE GetIDsOfNames(LPOLESTR* rgszNames, UINT cNames, MEMBERID* pMemId) = 0;
  // Calls the member on pvInstance (a pointer to the interface this type info
  // describes) with the arguments coerced to the parameter types. Results as
  // IDispatch::Invoke: DISP_E_MEMBERNOTFOUND, DISP_E_BADPARAMCOUNT,
  // DISP_E_PARAMNOTOPTIONAL, DISP_E_TYPEMISMATCH and DISP_E_PARAMNOTFOUND
  // (with *puArgErr), and DISP_E_EXCEPTION with *pExcepInfo filled when the
  // member fails (scode = its HRESULT, texts from the thread's error object).
  virtual HRESULT STDMETHODCALLTYPE Invoke(PVOID pvInstance, MEMBERID memid, WORD wFlags, DISPPARAMS* pDispParams,
                                           VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) = 0;
  // Name and help string of a member, or of the type for MEMBERID_NIL. Each
  // out pointer may be null.
  virtual HRESULT STDMETHODCALLTYPE GetDocumentation(MEMBERID memid, BSTR* pBstrName, BSTR* pBstrDocString,
                                                     DWORD* pdwHelpContext, BSTR* pBstrHelpFile) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetContainingTypeLib(ITypeLib** ppTLib, UINT* pIndex) = 0;
  virtual void STDMETHODCALLTYPE ReleaseTypeAttr(TYPEATTR* pTypeAttr) = 0;
  virtual void STDMETHODCALLTYPE ReleaseFuncDesc(FUNCDESC* pFuncDesc) = 0;

 protected:
  ~ITypeInfo() = default;
};
using LPTYPEINFO = ITypeInfo*;
SB_INTERFACE_IID(ITypeInfo, IID_ITypeInfo);

struct ITypeLib : IUnknown {
  virtual UINT STDMETHODCALLTYPE GetTypeInfoCount() = 0;
  // TYPE_E_ELEMENTNOTFOUND past the last.
  virtual HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, ITypeInfo** ppTInfo) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTypeInfoType(UINT index, TYPEKIND* pTKind) = 0;
  // The type info of an interface or class by its GUID; TYPE_E_ELEMENTNOTFOUND.
  virtual HRESULT STDMETHODCALLTYPE GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** ppTinfo) = 0;
  // *ppTLibAttr is freed with ReleaseTLibAttr.
  virtual HRESULT STDMETHODCALLTYPE GetLibAttr(TLIBATTR** ppTLibAttr) = 0;
  // Of the library itself for index -1.
  virtual HRESULT STDMETHODCALLTYPE GetDocumentation(INT index, BSTR* pBstrName, BSTR* pBstrDocString,
                                                     DWORD* pdwHelpContext, BSTR* pBstrHelpFile) = 0;
  virtual void STDMETHODCALLTYPE ReleaseTLibAttr(TLIBATTR* pTLibAttr) = 0;

 protected:
  ~ITypeLib() = default;
};
using LPTYPELIB = ITypeLib*;
SB_INTERFACE_IID(ITypeLib, IID_ITypeLib);

// Loads the type library of the module at szFile. TYPE_E_CANTLOADLIBRARY
// when the module cannot be loaded or publishes no type library.
HRESULT LoadTypeLib(LPCOLESTR szFile, ITypeLib** pptlib);

// The registered library: TypeLib\{libid}\<major>.<minor> with the exact
// major version and the highest minor version from wVerMinor up, then the
// locale key (the exact LCID, its primary language, then 0) and its "win32"
// path. TYPE_E_LIBNOTREGISTERED when no registration fits; the failure of
// LoadTypeLib when the path does not load.
HRESULT LoadRegTypeLib(REFGUID rguid, WORD wVerMajor, WORD wVerMinor, LCID lcid, ITypeLib** pptlib);

// Writes, under HKEY_CLASSES_ROOT:
//   TypeLib\{libid}\<major>.<minor> = the library's help string
//     \<lcid in hex>\win32 = szFullPath
//     \FLAGS = the library flags in decimal, \HELPDIR = szHelpDir (or the
//     folder of szFullPath when null)
//   Interface\{iid} = the interface's name, for each dual, OLE-automation or
//     dispatch interface, with ProxyStubClsid32 and ProxyStubClsid =
//     CLSID_PSOAInterface (dual / OLE automation) or CLSID_PSDispatch
//     (dispinterface), and TypeLib = {libid} with Version = "<major>.<minor>".
// The marshaller finds a registered dual interface's proxy from these keys
// (Interface\{iid}\TypeLib, then the library's description), in any process.
// TYPE_E_REGISTRYACCESS when the registry refuses a write.
HRESULT RegisterTypeLib(ITypeLib* ptlib, LPCOLESTR szFullPath, LPCOLESTR szHelpDir);

// Removes what RegisterTypeLib wrote for that version and locale: the locale
// key, the version key once no locale is left under it, the library key once
// no version is left, and the Interface keys that name this library.
// TYPE_E_REGISTRYACCESS when the library is not registered.
HRESULT UnRegisterTypeLib(REFGUID libID, WORD wVerMajor, WORD wVerMinor, LCID lcid, SYSKIND syskind);

// IDispatch from type information: DispInvoke is ptinfo->Invoke on _this,
// DispGetIDsOfNames is ptinfo->GetIDsOfNames.
HRESULT DispInvoke(void* _this, ITypeInfo* ptinfo, DISPID dispidMember, WORD wFlags, DISPPARAMS* pparams,
                   VARIANT* pvarResult, EXCEPINFO* pexcepinfo, UINT* puArgErr);
HRESULT DispGetIDsOfNames(ITypeInfo* ptinfo, LPOLESTR* rgszNames, UINT cNames, DISPID* rgdispid);

// A dispatch object for pvThis (a pointer to the interface ptinfo describes):
// its IDispatch calls go through ptinfo; its IDispatch's QueryInterface,
// AddRef and Release go to punkOuter, which controls its lifetime. The object
// handed out is its inner IUnknown (answering IUnknown and IDispatch), which
// the outer object keeps and releases when it goes.
HRESULT CreateStdDispatch(IUnknown* punkOuter, void* pvThis, ITypeInfo* ptinfo, IUnknown** ppunkStdDisp);
