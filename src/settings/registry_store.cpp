/*
 * Wraps the registry calls on the current user's keys and hands each status code back unchanged. A
 * key obtained by opening or creating goes through the value calls and then to Close, which is
 * left to the caller.
 */
#include "settings/registry_store.h"

namespace settings_store {

LSTATUS OpenForReading(const wchar_t* path, HKEY* key) {
  return RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, key);
}

LSTATUS OpenForWriting(const wchar_t* path, HKEY* key) {
  return RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_WRITE, key);
}

LSTATUS Create(const wchar_t* path, HKEY* key) {
  // A key that already exists is opened with its values intact, not replaced.
  return RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                         nullptr, key, nullptr);
}

LSTATUS ReadDword(HKEY key, const wchar_t* name, DWORD* type, DWORD* value, DWORD* size) {
  *size = sizeof(DWORD);
  // The size goes in as the buffer's capacity, 4, and comes out as the stored length.
  return RegQueryValueExW(key, name, nullptr, type, reinterpret_cast<LPBYTE>(value), size);
}

LSTATUS WriteDword(HKEY key, const wchar_t* name, DWORD value) {
  return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

LSTATUS Close(HKEY key) { return RegCloseKey(key); }

}  // namespace settings_store
