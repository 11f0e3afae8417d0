#pragma once
// The registry: the per-user hives HKEY_CURRENT_USER and HKEY_CLASSES_ROOT.
//
// Where it lives. Each hive is a text file in the .reg format ("Windows
// Registry Editor Version 5.00") under the per-user root: registry/HKCU.reg
// and registry/HKCR.reg, UTF-8, so a person can read and edit it. A file that
// cannot be parsed is renamed aside (HKCU.reg.corrupt-<UTC time>), the reason
// and line are printed once on stderr, and the hive starts empty. Comments in
// a hive file do not survive the next write: the file is the hive's data.
//
// When a change is durable. Changes apply at once in this process and are
// written to the file when a key of that hive is closed (RegCloseKey) or
// flushed (RegFlushKey); a change made through a predefined root handle
// (HKEY_CURRENT_USER itself), which nobody closes, is written before the call
// returns. Writing takes a lock file, re-reads the file, replays only this
// process's own pending changes onto it and replaces it atomically (temp file,
// fsync, rename), so two processes writing one hive lose nothing. A failed
// write keeps the changes pending; the next close tries again. Other
// processes' changes are seen at the next call after they are written.
//
// Sizes. WCHAR is wchar_t, 4 bytes here, and every cbData / lpcbData is in
// bytes of this platform's data: the REG_SZ "abc" with its terminating null is
// 16 bytes, exactly what sizeof of a wchar_t buffer gives. Lengths in
// characters (lpcchName) count wchar_t. In the file, string data is written
// as UTF-8 text or, for hex(1)/hex(2)/hex(7), as UTF-16LE bytes as on
// Windows; it converts back to the same wchar_t data.
//
// Where this differs from Windows, knowingly:
// - There is no security: every key is the user's own; access rights are the
//   rights a handle was opened with, and they are enforced (a key opened with
//   KEY_READ refuses RegSetValueExW with ERROR_ACCESS_DENIED). Deleting a
//   subkey needs a write right (KEY_SET_VALUE, KEY_CREATE_SUB_KEY or DELETE)
//   on the handle it is deleted through.
// - A handle names its key by path: if the key is deleted, calls through the
//   handle give ERROR_KEY_DELETED; a key later created again under the same
//   path is the same key to the handle.
// - Names ignore case for ASCII letters only; other letters compare exactly.
// - Keys nest at most 512 deep. Key and value names may not contain line breaks or nulls, and names and
//   string data must be valid Unicode code points (ERROR_INVALID_PARAMETER),
//   because the file keeps one entry per line. String data of a size that is
//   not a whole number of WCHARs is refused the same way.
// - Volatile keys, links, classes, security descriptors and notifications are
//   not supported; HKEY_CURRENT_USER\Software\Classes is an ordinary key,
//   not a view of HKEY_CLASSES_ROOT.
// Every function is safe to call from any thread.
#include "win/types.h"
#include "win/winerror.h"

using REGSAM = ACCESS_MASK;
using LSTATUS = LONG;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(0x80000000))))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(0x80000001))))

// Value types.
#define REG_NONE 0UL
#define REG_SZ 1UL
#define REG_EXPAND_SZ 2UL
#define REG_BINARY 3UL
#define REG_DWORD 4UL
#define REG_DWORD_LITTLE_ENDIAN 4UL
#define REG_DWORD_BIG_ENDIAN 5UL
#define REG_LINK 6UL
#define REG_MULTI_SZ 7UL
#define REG_QWORD 11UL
#define REG_QWORD_LITTLE_ENDIAN 11UL

// Key access rights.
#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_CREATE_LINK 0x0020
#define KEY_WOW64_64KEY 0x0100
#define KEY_WOW64_32KEY 0x0200
#define KEY_READ ((STANDARD_RIGHTS_READ | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY) & ~SYNCHRONIZE)
#define KEY_WRITE ((STANDARD_RIGHTS_WRITE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY) & ~SYNCHRONIZE)
#define KEY_EXECUTE (KEY_READ & ~SYNCHRONIZE)
#define KEY_ALL_ACCESS                                                                                 \
  ((STANDARD_RIGHTS_ALL | KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_ENUMERATE_SUB_KEYS | \
    KEY_NOTIFY | KEY_CREATE_LINK) &                                                                    \
   ~SYNCHRONIZE)

// RegCreateKeyExW options and dispositions.
#define REG_OPTION_RESERVED 0x00000000L
#define REG_OPTION_NON_VOLATILE 0x00000000L
#define REG_OPTION_VOLATILE 0x00000001L
#define REG_OPTION_CREATE_LINK 0x00000002L
#define REG_OPTION_BACKUP_RESTORE 0x00000004L
#define REG_OPTION_OPEN_LINK 0x00000008L
#define REG_CREATED_NEW_KEY 0x00000001L
#define REG_OPENED_EXISTING_KEY 0x00000002L

extern "C" {

// Common to all: hKey is a handle from RegOpenKeyExW / RegCreateKeyExW or a
// predefined root; an unknown or closed handle gives ERROR_INVALID_HANDLE, a
// handle whose key was deleted ERROR_KEY_DELETED. lpSubKey is a path relative
// to hKey, components separated by '\', no leading '\' (ERROR_BAD_PATHNAME),
// a trailing '\' ignored, each component at most 255 characters; null or
// empty means hKey itself. A null or empty value name means the key's default
// value ("@" in the file).

// Opens an existing key. samDesired is kept and checked by later calls
// (MAXIMUM_ALLOWED gives KEY_ALL_ACCESS); ulOptions 0 or REG_OPTION_OPEN_LINK.
// Out: *phkResult the new handle, or null on failure.
// ERROR_FILE_NOT_FOUND when the key does not exist.
LSTATUS WINAPI RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);

// Opens the key, creating it and its missing parents. Creating needs
// KEY_CREATE_SUB_KEY on hKey (ERROR_ACCESS_DENIED); opening an existing key
// does not. dwOptions must be REG_OPTION_NON_VOLATILE (else
// ERROR_INVALID_PARAMETER); lpClass and lpSecurityAttributes are ignored.
// Out: *phkResult, and *lpdwDisposition (optional) REG_CREATED_NEW_KEY or
// REG_OPENED_EXISTING_KEY. lpSubKey may not be null (ERROR_INVALID_PARAMETER).
LSTATUS WINAPI RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass, DWORD dwOptions,
                               REGSAM samDesired, const SECURITY_ATTRIBUTES* lpSecurityAttributes,
                               PHKEY phkResult, LPDWORD lpdwDisposition);

// Closes the handle and writes the hive's pending changes. The handle is gone
// even when the write fails; the result is then ERROR_CANTWRITE (or the
// injected test error) and the changes stay pending for the next close.
// Closing a predefined root only writes.
LSTATUS WINAPI RegCloseKey(HKEY hKey);

// Writes the hive's pending changes now; results as RegCloseKey.
LSTATUS WINAPI RegFlushKey(HKEY hKey);

// Reads a value; needs KEY_QUERY_VALUE. lpReserved must be null.
// Out: *lpType (optional) the type; lpcbData in: the buffer's size in bytes,
// out: the data's size. A null lpData with lpcbData asks the size only
// (ERROR_SUCCESS). A buffer too small gives ERROR_MORE_DATA with the needed
// size in *lpcbData and the buffer untouched; lpData without lpcbData is
// ERROR_INVALID_PARAMETER. Data is copied as stored (a string written without
// its null comes back without one). ERROR_FILE_NOT_FOUND when missing.
LSTATUS WINAPI RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                                LPDWORD lpcbData);

// Creates or replaces a value; needs KEY_SET_VALUE. Reserved must be 0. The
// data is stored as given: cbData bytes of lpData (null only with cbData 0,
// else ERROR_NOACCESS); REG_SZ / REG_EXPAND_SZ / REG_MULTI_SZ data should
// include their terminating null(s), as on Windows.
LSTATUS WINAPI RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                              DWORD cbData);

// Removes a value; needs KEY_SET_VALUE. ERROR_FILE_NOT_FOUND when missing.
LSTATUS WINAPI RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName);

// Removes lpSubKey with all its subkeys and values; with a null lpSubKey,
// removes every value and subkey of hKey and keeps hKey itself.
// ERROR_FILE_NOT_FOUND when lpSubKey does not exist.
LSTATUS WINAPI RegDeleteTreeW(HKEY hKey, LPCWSTR lpSubKey);

// Removes lpSubKey (not null, not empty) with its values; a key that still has
// subkeys is refused with ERROR_ACCESS_DENIED, as on Windows.
LSTATUS WINAPI RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey);

// The dwIndex-th subkey, in Windows' order (names compared ignoring case),
// as the name was first created; needs KEY_ENUMERATE_SUB_KEYS.
// lpcchName in: the buffer's size in characters; out: the name's length
// without its null. Too small: ERROR_MORE_DATA, *lpcchName unchanged.
// Past the last: ERROR_NO_MORE_ITEMS. Keys have no class: lpClass, when
// given, receives "" and *lpcchClass 0. *lpftLastWriteTime (optional) is the
// time the hive file was last written.
LSTATUS WINAPI RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                             LPWSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime);

// The dwIndex-th value in the order values were created (file order after a
// reload); the default value has the empty name. Needs KEY_QUERY_VALUE.
// lpcchValueName as lpcchName above; lpType, lpData and lpcbData as
// RegQueryValueExW (ERROR_MORE_DATA with the needed size when the data
// buffer is too small). ERROR_NO_MORE_ITEMS past the last.
LSTATUS WINAPI RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName,
                             LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);

// Counts and longest lengths (characters without null; data in bytes) of the
// key's subkeys and values; every out parameter is optional. The class,
// security descriptor size and time outputs are 0 / "".
LSTATUS WINAPI RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                                LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                                LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                                LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime);

// The older calls: RegOpenKeyW and RegCreateKeyW are the Ex forms with
// KEY_ALL_ACCESS. RegSetValueW creates lpSubKey and sets its default value to
// the REG_SZ text lpData (dwType must be REG_SZ; cbData is ignored, the length
// comes from the text). RegQueryValueW reads lpSubKey's default value as text
// (*lpcbData in bytes, as RegQueryValueExW); a key without a default value
// gives "" and ERROR_SUCCESS, one whose default is not a string
// ERROR_INVALID_DATA.
LSTATUS WINAPI RegOpenKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult);
LSTATUS WINAPI RegCreateKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult);
LSTATUS WINAPI RegSetValueW(HKEY hKey, LPCWSTR lpSubKey, DWORD dwType, LPCWSTR lpData, DWORD cbData);
LSTATUS WINAPI RegQueryValueW(HKEY hKey, LPCWSTR lpSubKey, LPWSTR lpData, PLONG lpcbData);

}  // extern "C"
