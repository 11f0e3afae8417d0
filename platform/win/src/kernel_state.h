#pragma once
// State shared by the kernel-object, message-queue, window and timer sources.
//
// One lock guards every piece of scheduling state of the process (objects,
// queues, windows, timers) and every wait sleeps on one condition that is
// woken whenever any of it changes. With the handful of threads this system
// runs, one broadcast is cheaper to get right than per-object waiter lists,
// and it makes the multi-object waits (all of several events, events or
// messages) plain predicate loops. Procedures of the caller (window and timer
// procedures) are always called with the lock released.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "win/timer.h"

namespace sb::win {

using Clock = std::chrono::steady_clock;

struct KernelObject {
  virtual ~KernelObject() = default;
  virtual bool Signaled() const = 0;
  // A satisfied wait takes the object (resets an auto-reset event).
  virtual void Acquire() {}
};

struct SentMessage {
  HWND hwnd;
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
  LRESULT result = 0;
  bool done = false;
};

struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT period_ms;
  TIMERPROC proc;
  Clock::time_point due;
  bool reported = false;  // the queue was read since it became due
};

struct MessageQueue {
  DWORD thread_id = 0;
  std::deque<MSG> posted;
  std::deque<std::shared_ptr<SentMessage>> sent;
  bool quit = false;
  int quit_code = 0;
  DWORD new_bits = 0;  // QS_* arrived since the queue was last read
  std::vector<Timer> timers;
};

struct WindowClass {
  std::wstring name;
  WNDPROC proc;
  HINSTANCE instance;
  ATOM atom;
};

struct Window {
  DWORD thread_id;
  WNDPROC proc;
  std::wstring class_name;
  HINSTANCE instance;
  HWND parent;
  LONG_PTR user_data = 0;
  LONG_PTR control_id = 0;
  bool destroying = false;
};

struct Kernel {
  std::mutex mutex;
  std::condition_variable changed;
  std::unordered_map<UINT_PTR, std::shared_ptr<KernelObject>> handles;
  UINT_PTR next_handle = 4;
  std::unordered_map<DWORD, std::shared_ptr<MessageQueue>> queues;
  std::vector<WindowClass> classes;
  ATOM next_atom = 0xC000;
  std::unordered_map<UINT_PTR, Window> windows;
  UINT_PTR next_window = 0x10004;
  UINT_PTR next_timer_id = 1;
};

// Never destroyed, so detached threads still running at exit find it intact.
Kernel& TheKernel();
inline void NotifyChanged() { TheKernel().changed.notify_all(); }

// ---- handles (kernel lock held) ----
HANDLE InsertHandleLocked(std::shared_ptr<KernelObject> object);
std::shared_ptr<KernelObject> FindHandleLocked(HANDLE handle);
template <class T>
std::shared_ptr<T> FindLocked(HANDLE handle) {
  return std::dynamic_pointer_cast<T>(FindHandleLocked(handle));
}

// time_point::max() for INFINITE.
Clock::time_point DeadlineAfter(DWORD milliseconds);
void WaitUntil(std::unique_lock<std::mutex>& lock, Clock::time_point deadline);

// ---- message queues (kernel lock held) ----
MessageQueue* FindQueueLocked(DWORD thread_id);
MessageQueue& OwnQueueLocked();  // creates the calling thread's queue
// Appends a posted message; false with the last error set when the queue is full.
bool PostLocked(MessageQueue& queue, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// Serves every message other threads sent to this queue's thread. The lock is
// released around each window procedure; returns whether any was served.
bool ServeSentMessages(std::unique_lock<std::mutex>& lock, MessageQueue& queue);
// QS_* bits of input waiting that the thread has not yet been told about.
DWORD WakeBitsLocked(MessageQueue& queue, Clock::time_point now);
// Thread end: queue, timers and windows of the calling thread go away.
void EndThreadMessaging();

// ---- timers (kernel lock held) ----
// Makes up WM_TIMER for the earliest due timer that passes the filters.
bool TakeDueTimerLocked(MessageQueue& queue, HWND filter, UINT min, UINT max, bool remove,
                        Clock::time_point now, MSG* msg);
void MarkDueTimersReportedLocked(MessageQueue& queue, Clock::time_point now);
Clock::time_point NextTimerDueLocked(const MessageQueue& queue, bool unreported_only);
// When GetMessageW with these filters must look again for a timer: the
// earliest due time among the timers the filters let through (a due one
// among them was taken by the look just made, so this is never a spin).
Clock::time_point NextFilteredTimerDueLocked(const MessageQueue& queue, HWND filter, UINT min, UINT max);
bool IsLiveTimerLocked(const MessageQueue& queue, HWND hwnd, UINT_PTR id, TIMERPROC proc);
void DropWindowTimersLocked(MessageQueue& queue, HWND hwnd);

// ---- windows ----
Window* FindWindowLocked(HWND hwnd);
void DropThreadWindowsLocked(DWORD thread_id);
// Calls the procedure of a window of the calling thread (looked up at the
// moment of the call, so a procedure replaced meanwhile is the one called).
LRESULT CallWindowOf(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// No exception of a caller's procedure crosses the stand-in: reported, answered 0.
LRESULT CallGuarded(WNDPROC proc, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// Called inside a catch block: reports the exception being handled on stderr.
void ReportEscapedException(const char* where, UINT message);

// ---- threads ----
void AdoptThreadId(DWORD id);  // first thing a thread started by CreateThread does
DWORD NewThreadId();

}  // namespace sb::win
