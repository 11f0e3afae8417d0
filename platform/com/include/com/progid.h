#pragma once
// Class ids from their text: a braced GUID or a ProgID registered under
// HKEY_CLASSES_ROOT.
#include "com/guid.h"

// A text that starts with "{" must be a braced GUID; any other text is taken
// as a ProgID and looked up under HKEY_CLASSES_ROOT (CLSIDFromProgID).
// A null text gives CLSID_NULL. Bad or unknown text: CO_E_CLASSSTRING.
HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid);

// HKEY_CLASSES_ROOT\<ProgID>\CLSID (following CurVer when the ProgID has no
// CLSID of its own). Unknown ProgID or a CLSID value that is not a braced
// GUID: CO_E_CLASSSTRING; null arguments: E_INVALIDARG.
HRESULT CLSIDFromProgID(LPCOLESTR progId, LPCLSID clsid);

// HKEY_CLASSES_ROOT\CLSID\{clsid}\ProgID, in a CoTaskMemAlloc block.
// REGDB_E_CLASSNOTREG when the class has no key, REGDB_E_KEYMISSING when it
// has no ProgID; E_INVALIDARG for a null out pointer.
HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId);
