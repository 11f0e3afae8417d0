#pragma once
// File version information, read from a module's RT_VERSION resource with the
// file loaded as data (nothing of it runs), as Windows does.
#include "win/resources.h"

#define VS_VERSION_INFO 1
#define VS_FFI_SIGNATURE 0xFEEF04BDu
#define VS_FFI_STRUCVERSION 0x00010000u
#define VS_FFI_FILEFLAGSMASK 0x0000003Fu
#define VOS_NT_WINDOWS32 0x00040004u
#define VFT_UNKNOWN 0x0u
#define VFT_APP 0x1u
#define VFT_DLL 0x2u

struct VS_FIXEDFILEINFO {
  DWORD dwSignature;
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;  // HIWORD: first number, LOWORD: second
  DWORD dwFileVersionLS;  // HIWORD: third number, LOWORD: fourth
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
};

// The platform's functions have C linkage, as Windows' own do.
extern "C" {

// The size of the file's version record, 0 with ERROR_FILE_NOT_FOUND,
// ERROR_BAD_EXE_FORMAT or ERROR_RESOURCE_TYPE_NOT_FOUND (no version record).
// *handle, when given, is set to 0. File names are looked up as LoadLibraryW
// does.
DWORD GetFileVersionInfoSizeW(LPCWSTR file_name, LPDWORD handle);
// Copies the version record (at most `size` bytes) into data.
BOOL GetFileVersionInfoW(LPCWSTR file_name, DWORD handle, DWORD size, LPVOID data);
// Looks a value up in a record copied by GetFileVersionInfoW:
//   "\\"                                  the VS_FIXEDFILEINFO (size in bytes)
//   "\\VarFileInfo\\Translation"           language and code-page pairs (bytes)
//   "\\StringFileInfo\\040904B0\\FileVersion" and other texts (characters,
//                                          terminator included)
// Keys are matched ignoring case. FALSE when the value is not there.
BOOL VerQueryValueW(LPCVOID block, LPCWSTR sub_block, LPVOID* buffer, UINT* length);

}  // extern "C"
