#pragma once
// The one-second timer's procedure: when changes wait, no drain runs and the
// current drawing is idle, it types the main command with the deferred-import
// keyword into that drawing's command line. First it tells on the command
// line what the sink thread noticed of the spreadsheet (ended, or back).
#include "win/windows.h"

// The text sent to the document.
inline constexpr const wchar_t* kDeferredImportCommand = L"sbond\n_import2\n";

void QueueTimerProc(HWND hwnd, UINT message, UINT_PTR id, DWORD tickCount);
