#pragma once
// Timers. A timer belongs to the thread that set it (for a window: the
// window's thread) and reaches it only as WM_TIMER, which that thread's
// PeekMessageW/GetMessageW makes up when the queue is read and the timer is
// due. So timers coalesce as on Windows: a thread that does not read its
// queue for a while gets one WM_TIMER, never a pile; the period restarts when
// the WM_TIMER is taken out of the queue.
#include "win/window.h"

using TIMERPROC = void (*)(HWND hwnd, UINT message, UINT_PTR id, DWORD tick_count);

#define USER_TIMER_MINIMUM 0x0000000Au
#define USER_TIMER_MAXIMUM 0x7FFFFFFFu

// The platform's functions have C linkage, as Windows' own do.
extern "C" {

// hwnd null: a thread timer of the calling thread. `id` names an existing
// thread timer of this thread to replace it; any other id is ignored and a new,
// process-unique id is made up. Returns the timer's id.
// hwnd a window of the calling thread: the timer (hwnd, id) is set or replaced
// and the result is non-zero. Elapse is clamped to USER_TIMER_MINIMUM ..
// USER_TIMER_MAXIMUM. WM_TIMER carries wParam = id, lParam = proc; its
// dispatch calls proc(hwnd, WM_TIMER, id, GetTickCount()), or the window
// procedure when proc is null. 0 with ERROR_INVALID_WINDOW_HANDLE for a window
// that is not the calling thread's.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
// Ends the timer of the calling thread (hwnd null) or of the window. FALSE
// with ERROR_INVALID_PARAMETER when there is no such timer.
BOOL KillTimer(HWND hwnd, UINT_PTR id);

}  // extern "C"
