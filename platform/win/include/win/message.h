#pragma once
// Per-thread message queues, as on Windows.
//
// A thread gets its queue on its first message call (PeekMessageW,
// GetMessageW, MsgWaitForMultipleObjects, SetTimer, CreateWindowExW,
// SendMessageW, PostQuitMessage); before that, messages posted to it are
// refused with ERROR_INVALID_THREAD_ID. A thread that wants messages from
// others therefore peeks once and then tells them it is ready. The queue goes
// away when the thread ends; messages still in it are dropped and senders
// waiting on it get 0.
//
// Retrieval order (as Windows): messages sent from other threads are served
// first (their window procedure runs inside PeekMessageW/GetMessageW and they
// are never returned), then posted messages in order, then WM_QUIT once
// PostQuitMessage was called and no posted message is left, then WM_TIMER of
// a due timer (win/timer.h). Input, paint and hot-key messages do not exist here.
#include "win/kernel.h"

#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_TIMER 0x0113
#define WM_USER 0x0400
#define WM_APP 0x8000

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

// Queue-state bits for MsgWaitForMultipleObjects' wake mask.
#define QS_KEY 0x0001
#define QS_MOUSEMOVE 0x0002
#define QS_MOUSEBUTTON 0x0004
#define QS_POSTMESSAGE 0x0008
#define QS_TIMER 0x0010
#define QS_PAINT 0x0020
#define QS_SENDMESSAGE 0x0040
#define QS_HOTKEY 0x0080
#define QS_ALLPOSTMESSAGE 0x0100
#define QS_RAWINPUT 0x0400
#define QS_MOUSE (QS_MOUSEMOVE | QS_MOUSEBUTTON)
#define QS_INPUT (QS_MOUSE | QS_KEY | QS_RAWINPUT)
#define QS_ALLEVENTS (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY)
#define QS_ALLINPUT (QS_ALLEVENTS | QS_SENDMESSAGE)

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;  // GetTickCount() when posted
  POINT pt;    // always 0,0: there is no pointer
};
using LPMSG = MSG*;

// The platform's functions have C linkage, as Windows' own do.
extern "C" {

// Posts a message with no window to the thread. FALSE with
// ERROR_INVALID_THREAD_ID when the thread does not exist or has no queue yet,
// ERROR_NOT_ENOUGH_QUOTA when 10000 messages already wait in its queue.
// WM_QUIT posted this way is an ordinary message, retrieved in order.
BOOL PostThreadMessageW(DWORD thread_id, UINT message, WPARAM wparam, LPARAM lparam);

// Takes the next message of the calling thread without waiting. Filters: hwnd
// null takes every message, (HWND)-1 only those posted with no window, another
// window only that window's; min and max both 0 take every number, otherwise
// only min..max. PM_REMOVE takes it out of the queue (for WM_QUIT: clears the
// quit state; for WM_TIMER: restarts the timer's period), PM_NOREMOVE leaves
// it. Returns FALSE when no message matches. Sent messages are served first
// whatever the filter.
BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filter_min, UINT filter_max, UINT remove);
// Waits for the next message (filters as PeekMessageW) and removes it.
// Returns 0 for WM_QUIT, -1 with ERROR_INVALID_WINDOW_HANDLE for a window
// filter naming no window or a window of another thread, otherwise non-zero.
BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filter_min, UINT filter_max);
// There are no keyboard messages to translate: always FALSE.
BOOL TranslateMessage(const MSG* msg);
// Calls the window procedure of msg->hwnd (a window of the calling thread) or,
// for WM_TIMER with a timer procedure in lParam, that procedure (only when it
// belongs to a live timer of this thread, as Windows checks). Returns the
// procedure's result; 0 when there is nothing to call. A C++ exception
// escaping the procedure is a defect of the caller: it is reported on stderr
// and the message answers 0.
LRESULT DispatchMessageW(const MSG* msg);
// Asks the calling thread's loop to end: WM_QUIT with wParam = exit_code is
// retrieved once the posted messages before it are gone.
void PostQuitMessage(int exit_code);

// WaitForMultipleObjects that also returns WAIT_OBJECT_0 + count when the
// calling thread's queue receives input named by wake_mask (QS_*) that is new
// since its last PeekMessageW/GetMessageW: a message posted (QS_POSTMESSAGE,
// QS_ALLPOSTMESSAGE, also the quit request), a message sent from another thread
// (QS_SENDMESSAGE; reported while any is waiting to be served), a timer that
// became due (QS_TIMER). A wake_mask of 0 waits for the handles only. count
// may be 0 when wake_mask is not 0. With wait_all TRUE all handles must be
// signalled and input be there. Serves no messages itself.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD milliseconds,
                                DWORD wake_mask);

}  // extern "C"
