#pragma once
// The task allocator: memory handed across an interface (texts from
// StringFromCLSID, ProgIDFromCLSID...) is allocated with CoTaskMemAlloc and
// freed by the receiver with CoTaskMemFree. Both accept null as the platform's.
#include "com/types.h"

LPVOID CoTaskMemAlloc(SIZE_T cb);
LPVOID CoTaskMemRealloc(LPVOID pv, SIZE_T cb);
void CoTaskMemFree(LPVOID pv);
