#include "com/progid.h"

#include <cwchar>
#include <string>

#include "com/memory.h"
#include "base/text.h"
#include "registry_text.h"

namespace {

// The platform limits ProgIDs to 39 characters; a backslash would make the
// name a path to some other key.
constexpr std::size_t kMaxProgIdLength = 39;

bool IsProgIdText(std::wstring_view text) {
  return !text.empty() && text.size() <= kMaxProgIdLength && text.find(L'\\') == std::wstring_view::npos;
}

}  // namespace

HRESULT CLSIDFromProgID(LPCOLESTR progId, LPCLSID clsid) {
  if (progId == nullptr || clsid == nullptr) return E_INVALIDARG;
  std::wstring name = progId;
  // A version-independent ProgID may have only a CurVer; follow it a few
  // steps at most (a loop of CurVer keys is a broken registration).
  for (int step = 0; step < 4; ++step) {
    if (!IsProgIdText(name)) return CO_E_CLASSSTRING;
    if (auto text = sb::com::ReadClassesText(name + L"\\CLSID")) {
      return sb::com::ParseGuid(text->c_str(), text->size(), clsid) ? S_OK : CO_E_CLASSSTRING;
    }
    auto current = sb::com::ReadClassesText(name + L"\\CurVer");
    if (!current || sb::EqualsNoCase(*current, name)) break;
    name = *current;
  }
  return CO_E_CLASSSTRING;
}

HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid) {
  if (clsid == nullptr) return E_INVALIDARG;
  if (text == nullptr) {
    *clsid = CLSID_NULL;
    return S_OK;
  }
  if (text[0] == L'{') return sb::com::ParseGuid(text, std::wcslen(text), clsid) ? S_OK : CO_E_CLASSSTRING;
  return CLSIDFromProgID(text, clsid);
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId) {
  if (progId == nullptr) return E_INVALIDARG;
  *progId = nullptr;
  OLECHAR braced[CHARS_IN_GUID];
  StringFromGUID2(clsid, braced, CHARS_IN_GUID);
  std::wstring key = std::wstring(L"CLSID\\") + braced;
  if (!sb::com::ClassesKeyExists(key)) return REGDB_E_CLASSNOTREG;
  auto text = sb::com::ReadClassesText(key + L"\\ProgID");
  if (!text || text->empty()) return REGDB_E_KEYMISSING;
  *progId = static_cast<LPOLESTR>(CoTaskMemAlloc((text->size() + 1) * sizeof(OLECHAR)));
  if (*progId == nullptr) return E_OUTOFMEMORY;
  std::wmemcpy(*progId, text->c_str(), text->size() + 1);
  return S_OK;
}
