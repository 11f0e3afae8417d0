#pragma once
// Everything of the COM and automation types in one include: codes, GUIDs,
// texts, variants, arrays, the base interfaces and error information.
#include "com/bstr.h"
#include "com/connection_point.h"
#include "com/dispatch.h"
#include "com/error_info.h"
#include "com/guid.h"
#include "com/hresult.h"
#include "com/memory.h"
#include "com/safearray.h"
#include "com/stream.h"
#include "com/types.h"
#include "com/unknown.h"
#include "com/variant.h"
