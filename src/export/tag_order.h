#pragma once
// The order of attribute columns with `Sort` on: by tag, ignoring case,
// under the collation of the C runtime's collation locale (LC_COLLATE; the
// root collation for "C" and "POSIX").
#include "drawing/att_info.h"

// Not stable: records whose tags compare equal end up in no defined order.
void SortByTag(AttInfoArray& attributes);
