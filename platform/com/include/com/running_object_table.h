#pragma once
// The running object table: the object a program registers as the running
// instance of its class, for other programs of the same user to find.
//
// The table is per user: a registration is a file in the runtime folder
// (base/paths.h RuntimeDir, "running/{clsid}") naming the registering process
// and its socket. An entry whose process has died, or whose socket nobody
// answers any more, is stale: GetActiveObject removes it and answers
// MK_E_UNAVAILABLE. One running object per class is kept: a later
// registration replaces an earlier one, as with the platform's active-object
// registration.
#include "com/guid.h"
#include "com/unknown.h"

#define ACTIVEOBJECT_STRONG 0x0
#define ACTIVEOBJECT_WEAK 0x1

// Registers `punk` (of the calling apartment) as the running object of
// `rclsid`; *pdwRegister receives the cookie for RevokeActiveObject. The
// table holds a reference until then (also with ACTIVEOBJECT_WEAK, where we
// differ: the platform's weak entry holds none). E_INVALIDARG for null
// pointers, CO_E_NOTINITIALIZED outside an apartment, E_FAIL when the
// runtime folder cannot be used (the entry then works inside this process only).
HRESULT RegisterActiveObject(IUnknown* punk, REFCLSID rclsid, DWORD dwFlags, DWORD* pdwRegister);

// Ends a registration. E_INVALIDARG for a cookie that names none.
// `pvReserved` must be null.
HRESULT RevokeActiveObject(DWORD dwRegister, void* pvReserved);

// The running object of `rclsid`, for the calling apartment (a proxy when it
// lives in another apartment or process). MK_E_UNAVAILABLE when none runs;
// CO_E_NOTINITIALIZED outside an apartment; E_INVALIDARG for a null out
// pointer. `pvReserved` must be null.
HRESULT GetActiveObject(REFCLSID rclsid, void* pvReserved, IUnknown** ppunk);
