#pragma once
// The sink thread: a single-threaded apartment holding the one
// CAppEventHandler, serving COM's calls to it until the stop event.
#include "win/windows.h"

// Exit codes.
inline constexpr DWORD kSinkStopped = 0;   // the stop event
inline constexpr DWORD kSinkEnded = 1;     // WM_QUIT, or no marshalled pointer

// The thread procedure. `parameter` is the IStream* slot that receives the
// marshalled IAppEventHandler before m_hThreadReady is signalled; the thread
// never touches it afterwards.
DWORD WINAPI SinkThreadProc(LPVOID parameter);
