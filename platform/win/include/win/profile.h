#pragma once
// Profile (INI) files with Windows' rules.
//
// A file is lines of "[section]", "key=value", comments (first non-blank
// character ';') and anything else, kept as it is. Section and key names
// match ignoring case (ASCII letters) and blanks around names and values are
// trimmed; the first matching section, and in it the first matching key,
// counts. Lines before the first section and lines without '=' are no keys.
// Files are UTF-8; a byte-order mark is tolerated and kept, as are the
// file's line ends (CR LF or LF; a new file gets LF) and every line a write
// does not touch, byte for byte.
//
// lpFileName: a name containing '/' is a path used as given (relative names
// from the current directory); a bare file name is in the per-user root,
// this platform's stand-in for the Windows folder; null is "win.ini" there.
//
// Where this differs from Windows, knowingly: a write whose section, key or
// text holds a line break, whose key holds '=' or starts with '[' or ';', or
// whose section holds ']' is refused (FALSE, ERROR_INVALID_PARAMETER), since
// it would write lines that read back as something else. A file is replaced
// whole by each write (temp file, fsync, rename), so readers never see half
// a file. Calls are safe from any thread; writes from several processes to
// one file are not merged.
#include "win/types.h"
#include "win/winerror.h"

extern "C" {

// Copies a value, or a list of names, into lpReturnedString (nSize
// characters, null included) and returns the characters copied without the
// final null:
// - lpAppName and lpKeyName given: the key's value, with one pair of
//   enclosing quotes (" or ') removed; when the file, section or key is
//   missing, lpDefault with its trailing blanks cut (null: ""), and the last
//   error ERROR_FILE_NOT_FOUND. A text that does not fit is cut to nSize - 1
//   characters and nSize - 1 is returned.
// - lpKeyName null: the section's key names; lpAppName null: the section
//   names (each once). Each name ends with a null and the list with a second
//   one; a list that does not fit is cut, ends with two nulls and nSize - 2 is
//   returned.
// nSize 0 (or a null buffer) returns 0 and writes nothing.
DWORD WINAPI GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault,
                                      LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName);

// The key's value read as a decimal integer: leading blanks and a sign, then
// digits up to the first non-digit ("7px" is 7, "px" is 0; wraps modulo 2^32
// past the range). A missing or empty value gives nDefault.
UINT WINAPI GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault, LPCWSTR lpFileName);

// Sets lpAppName / lpKeyName to lpString, creating the file, the section
// (at the end of the file) or the key (after the section's last key) as
// needed; an existing key keeps its spelling and the blanks around its '='.
// lpString null deletes the key; lpKeyName null deletes the whole section
// (every section of that name) with its lines; all three null does nothing
// and succeeds (there is no cache to flush). TRUE on success; FALSE with the
// last error set: ERROR_INVALID_PARAMETER (see above, or lpAppName null
// alone), ERROR_PATH_NOT_FOUND (the folder does not exist),
// ERROR_ACCESS_DENIED, ERROR_WRITE_FAULT.
BOOL WINAPI WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString, LPCWSTR lpFileName);

}  // extern "C"
