#pragma once
// The basic Windows types with their Windows sizes. LONG and DWORD are 32 bits
// as on Windows (not the 64-bit `long` of this platform); WCHAR is wchar_t, so
// texts are wide strings here too, one character per wchar_t.
#include <cstddef>
#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using INT = int;
using UINT = unsigned int;
using BOOL = int;
using BOOLEAN = BYTE;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using DWORD_PTR = ULONG_PTR;
using SIZE_T = std::size_t;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using HRESULT = std::int32_t;
using SCODE = HRESULT;

using CHAR = char;
using WCHAR = wchar_t;
using LPSTR = char*;
using LPCSTR = const char*;
using LPWSTR = wchar_t*;
using LPCWSTR = const wchar_t*;
using PVOID = void*;
using LPVOID = void*;
using LPCVOID = const void*;
using LPBYTE = BYTE*;
using LPDWORD = DWORD*;
using PLONG = LONG*;

// Handles are opaque pointers, each kind a distinct type as with STRICT.
#define SB_DECLARE_HANDLE(name) \
  struct name##__ {             \
    int unused;                 \
  };                            \
  using name = name##__*
using HANDLE = void*;
SB_DECLARE_HANDLE(HINSTANCE);
using HMODULE = HINSTANCE;
SB_DECLARE_HANDLE(HWND);
SB_DECLARE_HANDLE(HKEY);
SB_DECLARE_HANDLE(HMENU);
SB_DECLARE_HANDLE(HCURSOR);
SB_DECLARE_HANDLE(HICON);
SB_DECLARE_HANDLE(HFONT);
SB_DECLARE_HANDLE(HBRUSH);
SB_DECLARE_HANDLE(HPEN);
SB_DECLARE_HANDLE(HDC);
SB_DECLARE_HANDLE(HGDIOBJ);
using PHKEY = HKEY*;
using FARPROC = INT_PTR (*)();

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#define MAX_PATH 260
#define WINAPI
#define CALLBACK

constexpr HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));
