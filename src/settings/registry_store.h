#pragma once
// The operations the settings store makes on the current user's registry,
// each one registry call: the load and save steps are written against these
// and nothing else. Results are the registry's status codes
// (ERROR_SUCCESS on success).
#include "win/windows.h"

namespace settings_store {

// Keys below HKEY_CURRENT_USER.
inline constexpr const wchar_t* kExportKey = L"SOFTWARE\\Norvik\\Sheetbond\\Settings\\Export";
inline constexpr const wchar_t* kImportKey = L"SOFTWARE\\Norvik\\Sheetbond\\Settings\\Import";

// Opens an existing key with KEY_READ / KEY_WRITE.
[[nodiscard]] LSTATUS OpenForReading(const wchar_t* path, HKEY* key);
[[nodiscard]] LSTATUS OpenForWriting(const wchar_t* path, HKEY* key);
// Creates the key (and its parents): non-volatile, KEY_READ | KEY_WRITE,
// default security.
[[nodiscard]] LSTATUS Create(const wchar_t* path, HKEY* key);
// Reads a value into a 4-byte buffer. Out: *type the stored type. Data
// longer than 4 bytes fails (ERROR_MORE_DATA); a shorter value succeeds with
// *size below 4, which callers treat like any other type mismatch.
[[nodiscard]] LSTATUS ReadDword(HKEY key, const wchar_t* name, DWORD* type, DWORD* value, DWORD* size);
// Writes the value as REG_DWORD.
[[nodiscard]] LSTATUS WriteDword(HKEY key, const wchar_t* name, DWORD value);
// Closes the key; an error here means its changes did not reach the disk.
[[nodiscard]] LSTATUS Close(HKEY key);

}  // namespace settings_store
