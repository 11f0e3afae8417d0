#pragma once
// Kernel objects of the Windows stand-in: handles, the calling thread's last
// error, events, threads, waits and the clock.
//
// Handles are process-wide small numbers (multiples of 4, never 0 and never
// INVALID_HANDLE_VALUE) naming an event or a thread. An object lives while a
// handle names it or a wait holds it; CloseHandle of a thread handle leaves the
// thread running, as on Windows. Names given to CreateEventW are process-local
// here (there is no second process sharing a kernel namespace).
#include "win/types.h"
#include "win/winerror.h"

#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED_0 0x00000080u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu
#define MAXIMUM_WAIT_OBJECTS 64
#define STILL_ACTIVE 259u
#define CREATE_SUSPENDED 0x00000004u
#define STACK_SIZE_PARAM_IS_A_RESERVATION 0x00010000u

// Event access rights, accepted and not enforced (every object is the user's own).
#define EVENT_MODIFY_STATE 0x0002
#define EVENT_ALL_ACCESS 0x1F0003

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID parameter);

// The platform's functions have C linkage, as Windows' own do.
extern "C" {

// ---- last error -----------------------------------------------------------
// Per thread, as on Windows. Functions of the stand-in set it on failure; most
// leave it alone on success (those that document otherwise say so).
DWORD GetLastError();
void SetLastError(DWORD code);

// ---- handles --------------------------------------------------------------
// Closes a handle to an event or a thread. FALSE with ERROR_INVALID_HANDLE for
// a handle that is not open (0, INVALID_HANDLE_VALUE, already closed).
BOOL CloseHandle(HANDLE handle);

// ---- events ---------------------------------------------------------------
// manual_reset TRUE: stays signalled until ResetEvent and releases every
// waiter; FALSE: a satisfied wait resets it, releasing exactly one waiter.
// A non-null name already in use returns a new handle to the existing event
// with GetLastError() == ERROR_ALREADY_EXISTS (the flags are then ignored);
// otherwise the last error is set to 0. Returns null only when out of handles.
HANDLE CreateEventW(LPSECURITY_ATTRIBUTES attributes, BOOL manual_reset, BOOL initial_state, LPCWSTR name);
// FALSE with ERROR_INVALID_HANDLE when the handle names no event.
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// ---- waits ----------------------------------------------------------------
// Waits until the object is signalled or `milliseconds` pass (0 tests and
// returns at once, INFINITE never times out). WAIT_OBJECT_0 when signalled
// (an auto-reset event is reset by that), WAIT_TIMEOUT, or WAIT_FAILED with
// ERROR_INVALID_HANDLE. A thread is signalled once it has ended.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
// wait_all FALSE: WAIT_OBJECT_0 + i for the lowest i signalled (only that one
// is acquired). wait_all TRUE: returns WAIT_OBJECT_0 once all are signalled
// at the same moment, acquiring all of them together. WAIT_FAILED with
// ERROR_INVALID_PARAMETER for a count of 0 or above MAXIMUM_WAIT_OBJECTS (or a
// handle given twice with wait_all), ERROR_INVALID_HANDLE for a bad handle.
// Waiting never serves the calling thread's messages; MsgWaitForMultipleObjects
// (win/message.h) is the wait that returns for them.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD milliseconds);

// ---- threads --------------------------------------------------------------
// Starts `start(parameter)` on a new thread; flags 0 or CREATE_SUSPENDED (the
// thread then waits for ResumeThread before running the procedure). The
// thread's id goes to *thread_id when that is not null. The stack size is the
// platform's default whatever `stack_size` says (larger than Windows' 1 MiB).
// The handle is signalled when the procedure has returned; its value is the
// exit code. A C++ exception escaping the procedure (a defect of the caller)
// is reported on stderr and ends the thread with exit code 0xE06D7363, as the
// C++ runtime's exception code reads on Windows, instead of ending the process.
// When the thread ends, its message queue, timers and windows go with it.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stack_size, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD flags, LPDWORD thread_id);
// Lowers the suspend count; the thread runs when it reaches 0. Returns the
// previous count (0: it was not suspended), (DWORD)-1 with ERROR_INVALID_HANDLE.
DWORD ResumeThread(HANDLE thread);
// STILL_ACTIVE while the thread runs, then its exit code. FALSE with
// ERROR_INVALID_HANDLE for a handle that is not a thread.
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exit_code);
// The id of the thread a handle names; 0 with ERROR_INVALID_HANDLE.
DWORD GetThreadId(HANDLE thread);
// Every thread has an id, also threads this library did not start (ids are
// given out on first use: non-zero multiples of 4, never reused).
DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();

// ---- time -----------------------------------------------------------------
// Sleep(0) gives up the rest of the time slice. Does not serve messages.
void Sleep(DWORD milliseconds);
// Milliseconds since an arbitrary start (the system's monotonic clock); wraps
// around after 49.7 days like Windows' count.
DWORD GetTickCount();
ULONGLONG GetTickCount64();

}  // extern "C"
