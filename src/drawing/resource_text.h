#pragma once
// A text of the current resource module by number. Drawing access shows
// its messages inside a command, and every command makes the module's
// resource module current for its duration, so that is where the text is
// found. Empty when the module has no such string.
#include <string>

#include "win/windows.h"

std::wstring ResourceText(UINT id);
