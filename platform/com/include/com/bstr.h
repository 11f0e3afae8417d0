#pragma once
// BSTR: a length-prefixed wide text. The pointer addresses the first
// character; the 32-bit byte count of the text sits just before it, and a
// terminating null follows it (a BSTR may contain nulls of its own).
// A null BSTR is the empty text in every function here.
// Characters are wchar_t (four bytes here), so byte counts are four times
// the character counts, where the platform's are twice.
#include "com/types.h"

// A copy of the null-terminated `psz`; null when psz is null or memory runs out.
BSTR SysAllocString(const OLECHAR* psz);
// `ui` characters copied from `strIn`, or left zeroed when strIn is null.
BSTR SysAllocStringLen(const OLECHAR* strIn, UINT ui);
// `len` bytes from `psz` (or zeroed when null); a byte count that is not a
// whole number of characters is rounded up with zero bytes.
BSTR SysAllocStringByteLen(LPCSTR psz, UINT len);
// Replaces *pbstr with a copy of psz (freeing the old one). FALSE when
// memory runs out or pbstr is null; *pbstr is unchanged then.
INT SysReAllocString(BSTR* pbstr, const OLECHAR* psz);
INT SysReAllocStringLen(BSTR* pbstr, const OLECHAR* psz, UINT len);
// Frees a BSTR; null is allowed and does nothing.
void SysFreeString(BSTR bstrString);
// Characters (not counting the terminator); 0 for null.
UINT SysStringLen(BSTR pbstr);
// Bytes (not counting the terminator); 0 for null.
UINT SysStringByteLen(BSTR bstr);
