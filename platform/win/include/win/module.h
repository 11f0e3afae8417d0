#pragma once
// Modules: shared objects loaded at run time, with Windows' reference counts,
// attach and detach calls, exports by name and by ordinal.
//
// An HMODULE is the address at which the module's file is mapped (its base,
// as on Windows), so an address inside a module leads back to it. A module
// loaded as data (LOAD_LIBRARY_AS_DATAFILE) is only read, never run: its
// handle has the low bit set, as Windows marks such handles, and serves only
// the resource functions and FreeLibrary.
//
// Conventions for module authors (all optional, all extern "C"):
//   BOOL DllMain(HINSTANCE self, DWORD reason, LPVOID reserved)
//       called with DLL_PROCESS_ATTACH by the first LoadLibraryW (after the
//       module's static constructors have run) and DLL_PROCESS_DETACH by the
//       last FreeLibrary (before its static destructors run). Attach answering
//       FALSE fails the load: DllMain is called again with DLL_PROCESS_DETACH
//       and the module is unloaded, as Windows does. Thread attach and detach
//       calls are not made.
//   const SbOrdinalEntry SbOrdinalTable[]
//       the module's exports by ordinal, ended by an entry with ordinal 0;
//       GetProcAddress(module, MAKEINTRESOURCEA(n)) looks n up there and
//       returns the address of the named exported symbol.
//   const unsigned char SbResourceData[]
//       the resource table (win/resource_format.h), written by sbrc.
// A module built with sb_add_module (platform/win/cmake/SbModule.cmake) gets
// the file name asked for, such as "sbond17res.dll", in the build's bin folder.
#include "win/kernel.h"

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

#define DONT_RESOLVE_DLL_REFERENCES 0x00000001u
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002u
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008u
#define LOAD_LIBRARY_AS_IMAGE_RESOURCE 0x00000020u
#define LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE 0x00000040u

#define GET_MODULE_HANDLE_EX_FLAG_PIN 0x00000001u
#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x00000002u
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS 0x00000004u

#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))

extern "C" {
struct SbOrdinalEntry {
  WORD ordinal;
  const char* symbol;
};
using PDLLMAIN = BOOL (*)(HINSTANCE self, DWORD reason, LPVOID reserved);
}

// The platform's functions have C linkage, as Windows' own do.
extern "C" {

// Loads a module and returns its handle, or null with the last error:
// ERROR_MOD_NOT_FOUND (no such file, or a library it needs is missing),
// ERROR_BAD_EXE_FORMAT (the file is not a module), ERROR_DLL_INIT_FAILED
// (its DllMain refused the attach; the module is unloaded again).
// Name lookup: backslashes count as folder separators. A name with a folder
// part is taken as it stands (relative to the working folder). A bare file
// name is first matched against the modules already loaded (as Windows does),
// then looked for beside the calling module, then in the platform's library
// folder (the folder of libsb_win.so). A name without an extension gets
// ".dll". File names are matched ignoring case when no exact match exists.
// A module already loaded gets its reference count raised and no second attach.
// The calling module is the one whose code made the call; a call made in tail
// position (return LoadLibraryW(...)) counts as its caller's.
HMODULE LoadLibraryW(LPCWSTR file_name);
// flags 0 is LoadLibraryW; LOAD_LIBRARY_AS_DATAFILE, _EXCLUSIVE and
// LOAD_LIBRARY_AS_IMAGE_RESOURCE read the file's resources without running
// anything. LOAD_WITH_ALTERED_SEARCH_PATH is accepted and changes nothing.
// Other flags: ERROR_INVALID_PARAMETER.
HMODULE LoadLibraryExW(LPCWSTR file_name, HANDLE reserved, DWORD flags);
// Lowers the reference count; at 0 calls DllMain(DLL_PROCESS_DETACH) and
// unloads. FALSE with ERROR_MOD_NOT_FOUND for a handle that is no module. A
// module the program was linked with (not loaded by LoadLibraryW) is never
// unloaded; freeing it does nothing and answers TRUE.
BOOL FreeLibrary(HMODULE module);
// An export by name, or by ordinal (MAKEINTRESOURCEA(n)) through the module's
// SbOrdinalTable. Only the module's own symbols count, never those of the
// libraries it uses. Null with ERROR_PROC_NOT_FOUND, or ERROR_MOD_NOT_FOUND
// for a bad handle (a data module has no code to give).
FARPROC GetProcAddress(HMODULE module, LPCSTR proc_name);
// The full path of the module's file; a null module is the executable.
// Returns the length copied without the terminator. A short buffer gets the
// path cut and terminated, the result is `size` and the last error
// ERROR_INSUFFICIENT_BUFFER (Windows' behaviour). 0 with ERROR_MOD_NOT_FOUND
// for a bad handle.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);
// A module already in the process, by file name (with or without folder,
// ignoring case; ".dll" added without an extension) or null for the
// executable. The reference count is not changed. Null with ERROR_MOD_NOT_FOUND.
HMODULE GetModuleHandleW(LPCWSTR module_name);
// With GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, `module_name` is an address
// and the module containing it is found. Without _UNCHANGED_REFCOUNT the
// count of a LoadLibraryW module is raised (the caller frees it); _PIN keeps
// it loaded for good.
BOOL GetModuleHandleExW(DWORD flags, LPCWSTR module_name, HMODULE* module);

// The platform's library folder (that of libsb_win.so), which plays the
// Windows and system folders: the platform's own modules live there. Returns
// the length without terminator, or the size needed (terminator included)
// when the buffer is too small.
UINT GetWindowsDirectoryW(LPWSTR buffer, UINT size);
UINT GetSystemDirectoryW(LPWSTR buffer, UINT size);

}  // extern "C"
