#pragma once
// GUIDs (interface and class ids) and their text form
// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}".
#include "com/hresult.h"
#include "com/types.h"

struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using LPGUID = GUID*;
using LPIID = IID*;
using LPCLSID = CLSID*;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

constexpr bool operator==(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}
constexpr bool IsEqualGUID(REFGUID a, REFGUID b) { return a == b; }
constexpr bool IsEqualIID(REFIID a, REFIID b) { return a == b; }
constexpr bool IsEqualCLSID(REFCLSID a, REFCLSID b) { return a == b; }

inline constexpr GUID GUID_NULL{};
inline constexpr IID IID_NULL{};
inline constexpr CLSID CLSID_NULL{};

// Characters of the braced text form, without and with its terminator.
inline constexpr int kGuidTextLength = 38;
#define CHARS_IN_GUID 39

// Writes the braced, upper-case text of `guid` into `text` (room for `cchMax`
// characters). Returns the characters written including the terminator (39),
// or 0 when the buffer is too small (nothing is written then).
int StringFromGUID2(REFGUID guid, LPOLESTR text, int cchMax);

// Braced text in a new CoTaskMemAlloc block the caller frees with
// CoTaskMemFree. E_INVALIDARG for a null out pointer.
HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text);
HRESULT StringFromIID(REFIID iid, LPOLESTR* text);

// Parses the braced form (hex digits of either case, exactly 38 characters).
// A null text gives IID_NULL. Bad text: E_INVALIDARG, *iid untouched.
HRESULT IIDFromString(LPCOLESTR text, LPIID iid);

// A new random (version 4) GUID from the system's random source.
HRESULT CoCreateGuid(GUID* guid);

namespace sb::com {
// Parses the braced form; false on anything else. The one parser behind
// IIDFromString and CLSIDFromString, for callers that want a plain answer.
bool ParseGuid(const wchar_t* text, std::size_t length, GUID* out);
}  // namespace sb::com
