#include <dlfcn.h>

#include <cwchar>
#include <filesystem>
#include <optional>
#include <string>

#include "base/file_names.h"
#include "base/text.h"
#include "com/typelib_description.h"
#include "described_typelib.h"
#include "registry_text.h"

using sb::com::ClassesWriter;
using sb::com::ReadClassesText;

namespace {

std::wstring Braced(REFGUID guid) {
  OLECHAR text[CHARS_IN_GUID];
  StringFromGUID2(guid, text, CHARS_IN_GUID);
  return text;
}

// Lower case, with no prefix or padding, as the version and locale keys are spelled: 1033 gives
// L"409".
std::wstring Hex(unsigned value) {
  wchar_t text[16];
  std::swprintf(text, 16, L"%x", value);
  return text;
}

// Both parts are hex, so major 1 with minor 10 is L"1.a".
std::wstring VersionKey(WORD major, WORD minor) { return Hex(major) + L"." + Hex(minor); }

// "<major>.<minor>" in hex; false for anything else.
bool ParseVersion(const std::wstring& text, unsigned* major, unsigned* minor) {
  wchar_t* end = nullptr;
  // `end` shows how far the digits went. L"2.a" gives 2 and 10; L"2" fails for want of a dot,
  // L"2." for want of a second number, and L"2.0.1" because text is left over. Both numbers must
  // fit a WORD, so callers may narrow them without loss.
  unsigned long a = std::wcstoul(text.c_str(), &end, 16);
  if (end == text.c_str() || *end != L'.') return false;
  const wchar_t* rest = end + 1;
  unsigned long b = std::wcstoul(rest, &end, 16);
  if (end == rest || *end != L'\0' || a > 0xFFFF || b > 0xFFFF) return false;
  *major = static_cast<unsigned>(a);
  *minor = static_cast<unsigned>(b);
  return true;
}

std::wstring LibraryKey(REFGUID libid) { return L"TypeLib\\" + Braced(libid); }

// Gives back the attributes before the type info they came from. Either pointer may still be null,
// so a loop can `continue` after a call that failed halfway.
struct TypeAttrHolder {
  ITypeInfo* info = nullptr;
  TYPEATTR* attr = nullptr;
  ~TypeAttrHolder() {
    if (attr) info->ReleaseTypeAttr(attr);
    if (info) info->Release();
  }
};

}  // namespace

HRESULT LoadTypeLib(LPCOLESTR szFile, ITypeLib** pptlib) {
  if (szFile == nullptr || pptlib == nullptr) return E_INVALIDARG;
  *pptlib = nullptr;
  std::string path = sb::ToUtf8(szFile);
  std::error_code ec;
  // With the error_code overload, a path that cannot be examined counts as not being a regular
  // file instead of throwing.
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return TYPE_E_CANTLOADLIBRARY;
  // Loading the module runs its initialisers: the path is the user's own
  // registration (or the caller's own module), and loading it is the job.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) return TYPE_E_CANTLOADLIBRARY;
  using Publish = const sb::com::TypeLibDescription* (*)();
  // A module without the export leaves `publish` null and ends in the same failure as one that
  // publishes no description.
  auto publish = reinterpret_cast<Publish>(dlsym(module, SB_TYPELIB_EXPORT_SYMBOL));
  const sb::com::TypeLibDescription* description = publish ? publish() : nullptr;
  if (description == nullptr) {
    dlclose(module);
    return TYPE_E_CANTLOADLIBRARY;
  }
  // The module stays loaded while the library lives: the description and
  // its member calls are in it. Releasing the library lets the module go.
  HRESULT hr = sb::com::CreateTypeLibFromModule(*description, module, pptlib);
  if (FAILED(hr)) dlclose(module);
  return hr;
}

HRESULT LoadRegTypeLib(REFGUID rguid, WORD wVerMajor, WORD wVerMinor, LCID lcid, ITypeLib** pptlib) {
  if (pptlib == nullptr) return E_INVALIDARG;
  *pptlib = nullptr;
  const std::wstring library = LibraryKey(rguid);
  std::optional<std::wstring> version;
  unsigned bestMinor = 0;
  for (const auto& name : sb::com::ClassesSubKeys(library)) {
    unsigned major = 0, minor = 0;
    // The major version must match exactly; among the minors at or above the one asked for, the
    // highest wins. Asked for 2.1 with 2.0, 2.3 and 2.a registered, this picks 2.a, because minors
    // compare as numbers and not as text.
    if (!ParseVersion(name, &major, &minor) || major != wVerMajor || minor < wVerMinor) continue;
    if (!version || minor > bestMinor) {
      // The key's own spelling is kept, since the lookups below need the name as it is registered.
      version = name;
      bestMinor = minor;
    }
  }
  if (!version) return TYPE_E_LIBNOTREGISTERED;
  const std::wstring versionKey = library + L"\\" + *version;
  // The locale: exactly, then its primary language, then neutral; a library
  // registered for one other locale only is still found (callers often ask
  // for the neutral locale of a library made for US English).
  std::vector<std::wstring> locales = {Hex(lcid), Hex(lcid & 0x3FF), L"0"};
  for (const auto& name : sb::com::ClassesSubKeys(versionKey)) {
    if (!sb::EqualsNoCase(name, L"FLAGS") && !sb::EqualsNoCase(name, L"HELPDIR")) locales.push_back(name);
  }
  // For lcid 0x409 the order is 409, 9, 0, then the remaining locale keys as listed. The first
  // path that is not empty decides: if loading it fails, that error goes to the caller and no
  // further locale is tried. A locale that appears twice only costs a second lookup.
  for (const auto& locale : locales) {
    for (const wchar_t* platform : {L"win32", L"win64"}) {
      auto path = ReadClassesText(versionKey + L"\\" + locale + L"\\" + platform);
      if (path && !path->empty()) return LoadTypeLib(path->c_str(), pptlib);
    }
  }
  return TYPE_E_LIBNOTREGISTERED;
}

HRESULT RegisterTypeLib(ITypeLib* ptlib, LPCOLESTR szFullPath, LPCOLESTR szHelpDir) {
  if (ptlib == nullptr || szFullPath == nullptr) return E_INVALIDARG;
  TLIBATTR* attr = nullptr;
  HRESULT hr = ptlib->GetLibAttr(&attr);
  if (FAILED(hr)) return hr;
  const TLIBATTR lib = *attr;
  ptlib->ReleaseTLibAttr(attr);
  BSTR help = nullptr;
  ptlib->GetDocumentation(-1, nullptr, &help, nullptr, nullptr);
  std::wstring helpText = help ? help : L"";
  SysFreeString(help);

  const std::wstring libid = Braced(lib.guid);
  const std::wstring version = VersionKey(lib.wMajorVerNum, lib.wMinorVerNum);
  const std::wstring versionKey = LibraryKey(lib.guid) + L"\\" + version;
  std::wstring helpDir = szHelpDir ? szHelpDir : sb::WideFromPath(sb::PathFromWide(szFullPath).parent_path());

  ClassesWriter writer;
  bool ok = writer.SetText(versionKey, nullptr, helpText) == ERROR_SUCCESS;
  ok = ok && writer.SetText(versionKey + L"\\" + Hex(lib.lcid) + L"\\win32", nullptr, szFullPath) == ERROR_SUCCESS;
  ok = ok && writer.SetText(versionKey + L"\\FLAGS", nullptr, std::to_wstring(lib.wLibFlags)) == ERROR_SUCCESS;
  ok = ok && writer.SetText(versionKey + L"\\HELPDIR", nullptr, helpDir) == ERROR_SUCCESS;

  for (UINT i = 0; ok && i < ptlib->GetTypeInfoCount(); ++i) {
    TypeAttrHolder type;
    if (FAILED(ptlib->GetTypeInfo(i, &type.info)) || FAILED(type.info->GetTypeAttr(&type.attr))) continue;
    bool automation = (type.attr->wTypeFlags & (TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION)) != 0;
    bool dispinterface = type.attr->typekind == TKIND_DISPATCH && !automation;
    if (!automation && !dispinterface) continue;
    if (type.attr->typekind != TKIND_DISPATCH && type.attr->typekind != TKIND_INTERFACE) continue;
    BSTR name = nullptr;
    type.info->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr);
    const std::wstring key = L"Interface\\" + Braced(type.attr->guid);
    const std::wstring marshaler = Braced(automation ? CLSID_PSOAInterface : CLSID_PSDispatch);
    ok = writer.SetText(key, nullptr, name ? name : L"") == ERROR_SUCCESS &&
         writer.SetText(key + L"\\ProxyStubClsid", nullptr, marshaler) == ERROR_SUCCESS &&
         writer.SetText(key + L"\\ProxyStubClsid32", nullptr, marshaler) == ERROR_SUCCESS &&
         writer.SetText(key + L"\\TypeLib", nullptr, libid) == ERROR_SUCCESS &&
         writer.SetText(key + L"\\TypeLib", L"Version", version) == ERROR_SUCCESS;
    SysFreeString(name);
  }
  LONG written = writer.Finish();
  return ok && written == ERROR_SUCCESS ? S_OK : TYPE_E_REGISTRYACCESS;
}

HRESULT UnRegisterTypeLib(REFGUID libID, WORD wVerMajor, WORD wVerMinor, LCID lcid, SYSKIND syskind) {
  const std::wstring libraryKey = LibraryKey(libID);
  const std::wstring versionKey = libraryKey + L"\\" + VersionKey(wVerMajor, wVerMinor);
  const std::wstring localeKey = versionKey + L"\\" + Hex(lcid);
  if (!sb::com::ClassesKeyExists(localeKey)) return TYPE_E_REGISTRYACCESS;

  // The interfaces to forget: those of the library that name it.
  std::vector<GUID> interfaces;
  ITypeLib* library = nullptr;
  // This must come before any deletion, because the lookup goes through the very keys removed
  // below. If the library cannot be loaded the list stays empty: the Interface keys remain, while
  // the TypeLib keys are still removed.
  if (SUCCEEDED(LoadRegTypeLib(libID, wVerMajor, wVerMinor, lcid, &library))) {
    for (UINT i = 0; i < library->GetTypeInfoCount(); ++i) {
      TypeAttrHolder type;
      if (SUCCEEDED(library->GetTypeInfo(i, &type.info)) && SUCCEEDED(type.info->GetTypeAttr(&type.attr)) &&
          type.attr->typekind != TKIND_COCLASS)
        interfaces.push_back(type.attr->guid);
    }
    library->Release();
  }

  ClassesWriter writer;
  bool ok = true;
  const std::wstring libid = Braced(libID);
  for (const GUID& iid : interfaces) {
    const std::wstring key = L"Interface\\" + Braced(iid);
    auto named = ReadClassesText(key + L"\\TypeLib");
    // An interface key that names another library by now is left alone. `&& ok` stands last, so
    // that each deletion is attempted even after an earlier one failed.
    if (named && sb::EqualsNoCase(*named, libid)) ok = writer.DeleteTree(key) == ERROR_SUCCESS && ok;
  }
  const wchar_t* platform = syskind == SYS_WIN64 ? L"win64" : L"win32";
  ok = writer.DeleteTree(localeKey + L"\\" + platform) == ERROR_SUCCESS && ok;
  // The tree is cleared from the leaf upwards: the platform, then the locale once it lists no
  // subkeys, then the version, then the library.
  if (sb::com::ClassesSubKeys(localeKey).empty()) ok = writer.DeleteTree(localeKey) == ERROR_SUCCESS && ok;
  // FLAGS and HELPDIR describe the version and are no locales, so a version left with only these
  // two is deleted whole.
  bool otherLocale = false;
  for (const auto& name : sb::com::ClassesSubKeys(versionKey))
    if (!sb::EqualsNoCase(name, L"FLAGS") && !sb::EqualsNoCase(name, L"HELPDIR")) otherLocale = true;
  if (!otherLocale) ok = writer.DeleteTree(versionKey) == ERROR_SUCCESS && ok;
  if (sb::com::ClassesSubKeys(libraryKey).empty()) ok = writer.DeleteTree(libraryKey) == ERROR_SUCCESS && ok;
  LONG written = writer.Finish();
  return ok && written == ERROR_SUCCESS ? S_OK : TYPE_E_REGISTRYACCESS;
}

HRESULT sb::com::LoadRegisteredTypeInfo(REFIID iid, ITypeInfo** ppTInfo) {
  if (ppTInfo == nullptr) return E_INVALIDARG;
  *ppTInfo = nullptr;
  const std::wstring key = L"Interface\\" + Braced(iid) + L"\\TypeLib";
  auto libidText = ReadClassesText(key);
  GUID libid;
  if (!libidText || !ParseGuid(libidText->c_str(), libidText->size(), &libid)) return REGDB_E_IIDNOTREG;
  // A missing Version value stands for 1.0, while one that is there but cannot be parsed counts as
  // not registered.
  unsigned major = 1, minor = 0;
  auto version = ReadClassesText(key, L"Version");
  if (version && !ParseVersion(*version, &major, &minor)) return REGDB_E_IIDNOTREG;
  ITypeLib* library = nullptr;
  // A higher minor version of the library may answer here, as LoadRegTypeLib takes the one
  // recorded as a minimum.
  HRESULT hr = LoadRegTypeLib(libid, static_cast<WORD>(major), static_cast<WORD>(minor), LOCALE_NEUTRAL, &library);
  if (FAILED(hr)) return hr;
  hr = library->GetTypeInfoOfGuid(iid, ppTInfo);
  library->Release();
  return hr;
}
