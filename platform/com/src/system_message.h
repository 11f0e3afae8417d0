#pragma once
// The system's message text for a code (private to sb_com).
#include <optional>
#include <string>

#include "com/types.h"

namespace sb::com {

// The text the system message table has for `code` in the user's default
// language, without inserts, with one trailing line break removed; nullopt
// when the table has none.
std::optional<std::wstring> SystemMessageText(HRESULT code);

}  // namespace sb::com
