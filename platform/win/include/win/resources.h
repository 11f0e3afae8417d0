#pragma once
// Resources of a module: strings, dialog templates, menus, cursors, version
// records, found by type, name and language in the module's resource table
// (win/resource_format.h; written by the resource compiler, see
// platform/win/cmake/SbResources.cmake). A null module means the executable.
// Pointers handed out stay valid until the module is freed.
#include "win/module.h"

SB_DECLARE_HANDLE(HRSRC);
using HGLOBAL = void*;

#define MAKEINTRESOURCEW(i) (reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define MAKEINTRESOURCE MAKEINTRESOURCEW
#define IS_INTRESOURCE(r) ((reinterpret_cast<ULONG_PTR>(r) >> 16) == 0)

#define RT_CURSOR MAKEINTRESOURCEW(1)
#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_ICON MAKEINTRESOURCEW(3)
#define RT_MENU MAKEINTRESOURCEW(4)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_STRING MAKEINTRESOURCEW(6)
#define RT_FONTDIR MAKEINTRESOURCEW(7)
#define RT_FONT MAKEINTRESOURCEW(8)
#define RT_ACCELERATOR MAKEINTRESOURCEW(9)
#define RT_RCDATA MAKEINTRESOURCEW(10)
#define RT_MESSAGETABLE MAKEINTRESOURCEW(11)
#define RT_GROUP_CURSOR MAKEINTRESOURCEW(12)
#define RT_GROUP_ICON MAKEINTRESOURCEW(14)
#define RT_VERSION MAKEINTRESOURCEW(16)
#define RT_DLGINCLUDE MAKEINTRESOURCEW(17)
#define RT_HTML MAKEINTRESOURCEW(23)
#define RT_MANIFEST MAKEINTRESOURCEW(24)

#define LANG_NEUTRAL 0x00
#define LANG_ENGLISH 0x09
#define SUBLANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define SUBLANG_ENGLISH_US 0x01
#define MAKELANGID(primary, sub) (static_cast<WORD>((static_cast<WORD>(sub) << 10) | static_cast<WORD>(primary)))

// The platform's functions have C linkage, as Windows' own do.
extern "C" {

// Names and types are integers (MAKEINTRESOURCEW), "#123" texts meaning the
// integer 123, or names compared ignoring case. FindResourceW takes the
// language-neutral entry, else US English, else the first there is.
// Null with ERROR_RESOURCE_DATA_NOT_FOUND (the module has no resource table),
// ERROR_RESOURCE_TYPE_NOT_FOUND, ERROR_RESOURCE_NAME_NOT_FOUND, or
// ERROR_MOD_NOT_FOUND for a bad module handle.
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
// The given language exactly (ERROR_RESOURCE_LANG_NOT_FOUND otherwise);
// language 0 (neutral) chooses as FindResourceW does.
HRSRC FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language);
// The resource's bytes. There is nothing to free: FreeResource does nothing.
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE module, HRSRC resource);
BOOL FreeResource(HGLOBAL data);

// String `id` of the module's string table. Copies at most size - 1
// characters and a terminator into buffer and returns the number copied;
// 0 (buffer emptied) when the module has no such string. size 0 stores a
// pointer to the read-only text itself (not terminated) in *(LPCWSTR*)buffer
// and returns its full length, as Windows does.
int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int size);

}  // extern "C"
