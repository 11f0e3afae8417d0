/*
 * Turns GUIDs into braced text and back, and makes new random ones. ParseGuid is the strict reader
 * behind IIDFromString, and StringFromGUID2 is the formatter that the allocating functions share.
 * Reading accepts hex digits in either case, while writing gives upper case.
 */
#include "com/guid.h"

#include <cwchar>
#include <random>

#include "com/memory.h"

namespace sb::com {

namespace {

int HexValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

// Reads `digits` hex digits at text[pos]; false when any is not one.
bool ReadHex(const wchar_t* text, std::size_t pos, int digits, unsigned long long* value) {
  unsigned long long v = 0;
  for (int i = 0; i < digits; ++i) {
    int d = HexValue(text[pos + i]);
    if (d < 0) return false;
    // Each digit shifts the earlier ones up four bits: "A1" gives 10, then 10 * 16 + 1 = 161.
    // Callers ask for at most 8 digits, so the value fits in 32 bits.
    v = (v << 4) | static_cast<unsigned>(d);
  }
  *value = v;
  return true;
}

}  // namespace

// The length is checked before any fixed position is read. The result is built in a local, so a
// failed parse leaves *out untouched.
bool ParseGuid(const wchar_t* text, std::size_t length, GUID* out) {
  // {xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}
  if (text == nullptr || length != static_cast<std::size_t>(kGuidTextLength)) return false;
  if (text[0] != L'{' || text[9] != L'-' || text[14] != L'-' || text[19] != L'-' || text[24] != L'-' ||
      text[37] != L'}')
    return false;
  GUID g{};
  unsigned long long v = 0;
  if (!ReadHex(text, 1, 8, &v)) return false;
  g.Data1 = static_cast<DWORD>(v);
  if (!ReadHex(text, 10, 4, &v)) return false;
  g.Data2 = static_cast<WORD>(v);
  if (!ReadHex(text, 15, 4, &v)) return false;
  g.Data3 = static_cast<WORD>(v);
  // Text positions of the eight Data4 bytes; the jump from 22 to 25 steps over the dash at 24.
  static constexpr std::size_t kBytePos[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) {
    if (!ReadHex(text, kBytePos[i], 2, &v)) return false;
    g.Data4[i] = static_cast<BYTE>(v);
  }
  *out = g;
  return true;
}

}  // namespace sb::com

int StringFromGUID2(REFGUID guid, LPOLESTR text, int cchMax) {
  // CHARS_IN_GUID includes the terminator, and so does the returned count.
  if (text == nullptr || cchMax < CHARS_IN_GUID) return 0;
  std::swprintf(text, static_cast<std::size_t>(cchMax), L"{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1],
                guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
  return CHARS_IN_GUID;
}

// On success the caller owns the text and frees it with CoTaskMemFree.
static HRESULT AllocGuidText(REFGUID guid, LPOLESTR* text) {
  if (text == nullptr) return E_INVALIDARG;
  *text = static_cast<LPOLESTR>(CoTaskMemAlloc(CHARS_IN_GUID * sizeof(OLECHAR)));
  if (*text == nullptr) return E_OUTOFMEMORY;
  StringFromGUID2(guid, *text, CHARS_IN_GUID);
  return S_OK;
}

HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text) { return AllocGuidText(clsid, text); }
HRESULT StringFromIID(REFIID iid, LPOLESTR* text) { return AllocGuidText(iid, text); }

HRESULT IIDFromString(LPCOLESTR text, LPIID iid) {
  if (iid == nullptr) return E_INVALIDARG;
  // Null text is not an error here: it stands for the null IID.
  if (text == nullptr) {
    *iid = IID_NULL;
    return S_OK;
  }
  return sb::com::ParseGuid(text, std::wcslen(text), iid) ? S_OK : E_INVALIDARG;
}

HRESULT CoCreateGuid(GUID* guid) {
  if (guid == nullptr) return E_INVALIDARG;
  try {
    std::random_device source;  // the system's random source, not a seeded generator
    BYTE bytes[16];
    for (int i = 0; i < 16; i += 4) {
      unsigned v = source();
      // Lowest byte first: 0x11223344 is stored as 44, 33, 22, 11.
      for (int k = 0; k < 4; ++k) bytes[i + k] = static_cast<BYTE>(v >> (8 * k));
    }
    bytes[6] = static_cast<BYTE>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<BYTE>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    // The bytes are joined high byte first, so the version bits set in bytes[6] become the top
    // digit of Data3: 0xAB turns into 0x4B, and the third text group starts with 4.
    guid->Data1 = static_cast<DWORD>(bytes[0]) << 24 | static_cast<DWORD>(bytes[1]) << 16 |
                  static_cast<DWORD>(bytes[2]) << 8 | bytes[3];
    guid->Data2 = static_cast<WORD>(bytes[4] << 8 | bytes[5]);
    guid->Data3 = static_cast<WORD>(bytes[6] << 8 | bytes[7]);
    for (int i = 0; i < 8; ++i) guid->Data4[i] = bytes[8 + i];
    return S_OK;
  } catch (...) {
    // random_device may throw when it has no source to read. *guid is filled only after all draws,
    // so it is unchanged here.
    return E_FAIL;
  }
}
