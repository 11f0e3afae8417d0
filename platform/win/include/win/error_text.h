#pragma once
// System message texts: FormatMessageW for the Windows error codes and the
// COM HRESULTs this system meets, with Windows' English wording and its
// trailing "\r\n". An HRESULT of the Win32 facility (0x8007xxxx) reads as its
// Win32 code, as on Windows. LocalAlloc and LocalFree come with it.
#include <cstdarg>

#include "win/kernel.h"

#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100u
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200u
#define FORMAT_MESSAGE_FROM_STRING 0x00000400u
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800u
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000u
#define FORMAT_MESSAGE_ARGUMENT_ARRAY 0x00002000u
#define FORMAT_MESSAGE_MAX_WIDTH_MASK 0x000000FFu

#define ERROR_MR_MID_NOT_FOUND 317L
#define RPC_S_SERVER_UNAVAILABLE 1722L
#define RPC_S_CALL_FAILED 1726L
#define ERROR_CANCELLED 1223L

#define LMEM_FIXED 0x0000u
#define LMEM_ZEROINIT 0x0040u
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)
using HLOCAL = void*;

// The platform's functions have C linkage, as Windows' own do.
extern "C" {

// Memory the platform hands out (FormatMessageW's buffer, CommandLineToArgvW's
// array). LocalFree returns null on success, as Windows does.
HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
HLOCAL LocalFree(HLOCAL memory);

// FORMAT_MESSAGE_FROM_SYSTEM: the text of `message_id` (a Win32 code or an
// HRESULT); FORMAT_MESSAGE_FROM_STRING: the text at `source`. With
// FORMAT_MESSAGE_IGNORE_INSERTS the text stays as it is ("%1 is not a valid
// Win32 application.\r\n"); without it, %1..%99 are replaced by the strings of
// `arguments` when FORMAT_MESSAGE_ARGUMENT_ARRAY says it is an array of
// LPCWSTR (a va_list is not supported: ERROR_INVALID_PARAMETER), %% gives %,
// %n a line break. Width FORMAT_MESSAGE_MAX_WIDTH_MASK joins the lines and
// drops the trailing break; other widths do not wrap. language 0, neutral or
// US English; others ERROR_RESOURCE_LANG_NOT_FOUND. Into `buffer` of `size`
// characters (ERROR_INSUFFICIENT_BUFFER when short), or with
// FORMAT_MESSAGE_ALLOCATE_BUFFER into a new block stored at *(LPWSTR*)buffer,
// to release with LocalFree. Returns the characters stored, terminator not
// counted; 0 with ERROR_MR_MID_NOT_FOUND for a code without a text.
DWORD FormatMessageW(DWORD flags, LPCVOID source, DWORD message_id, DWORD language, LPWSTR buffer, DWORD size,
                     va_list* arguments);

}  // extern "C"
