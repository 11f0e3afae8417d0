#pragma once
// Loads the menu group "SBOND17" from "sbmenu17.cui" beside the module and
// puts its pull-down into the host's menu bar.
#include <functional>
#include <string>

#include "win/windows.h"

inline constexpr const wchar_t* kMenuGroupName = L"SBOND17";
inline constexpr const wchar_t* kMenuFileName = L"sbmenu17.cui";

// The function behind "C:init_sbond" (and the "Toolbar" keyword): answers
// nothing to LISP and RTNORM. A loaded group is left as it is.
int LoadSbondMenu();

// Where the pull-down goes in a bar of `count` items whose texts `textAt`
// gives (by position): the index of the last item with a text, 0 for a bar
// of two items or fewer or when that index is 2 or less, one less when the
// first item has no text (a maximised drawing's icon in front).
int MenuInsertPositionOf(int count, const std::function<std::wstring(int)>& textAt);
// The same for the menu bar of the window; -1 when the window or its bar is
// missing (the caller then uses 9).
int MenuInsertPosition(HWND mainWindow);
