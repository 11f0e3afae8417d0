// Timers: kept in the owning thread's queue, turned into WM_TIMER on reading.
#include <algorithm>

#include "kernel_state.h"

namespace sb::win {
namespace {

// An elapse of 0 is accepted and becomes the minimum period.
UINT ClampElapse(UINT elapse) {
  return std::clamp<UINT>(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
}

bool Due(const Timer& t, Clock::time_point now) { return t.due <= now; }

// A range of 0 to 0 means no message filter; any other range must contain WM_TIMER. A filter of -1
// takes only timers without a window, null takes timers of any kind, and a window takes exactly
// its own.
bool PassesFilter(const Timer& t, HWND filter, UINT min, UINT max) {
  if (!((min == 0 && max == 0) || (WM_TIMER >= min && WM_TIMER <= max))) return false;
  const HWND thread_only = reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1));
  return filter == thread_only ? t.hwnd == nullptr : (!filter || t.hwnd == filter);
}

}  // namespace

// Reports the matching timer that has been due longest; on a tie the earlier one in the list wins.
// With remove false the timer stays due, so the next read finds it again.
bool TakeDueTimerLocked(MessageQueue& queue, HWND filter, UINT min, UINT max, bool remove, Clock::time_point now,
                        MSG* msg) {
  Timer* best = nullptr;
  for (Timer& t : queue.timers) {
    if (!Due(t, now) || !PassesFilter(t, filter, min, max)) continue;
    if (!best || t.due < best->due) best = &t;
  }
  if (!best) return false;
  *msg = MSG{best->hwnd, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc), GetTickCount(), {0, 0}};
  if (remove) {
    // Counts from now, not from the missed due time, so late periods merge into one message: a 100
    // ms timer read 350 ms late fires once, then again 100 ms after that read.
    best->due = now + std::chrono::milliseconds(best->period_ms);
    best->reported = false;
  }
  return true;
}

// A reported timer keeps its past due time but drops out of NextTimerDueLocked when only
// unreported ones are asked for. Otherwise a wait would keep getting a deadline that has already
// passed.
void MarkDueTimersReportedLocked(MessageQueue& queue, Clock::time_point now) {
  for (Timer& t : queue.timers)
    if (Due(t, now)) t.reported = true;
}

// With no timer to consider the result is the latest possible time, which callers can combine with
// their own deadline through min.
Clock::time_point NextTimerDueLocked(const MessageQueue& queue, bool unreported_only) {
  Clock::time_point next = Clock::time_point::max();
  for (const Timer& t : queue.timers)
    if (!(unreported_only && t.reported)) next = std::min(next, t.due);
  return next;
}

Clock::time_point NextFilteredTimerDueLocked(const MessageQueue& queue, HWND filter, UINT min, UINT max) {
  Clock::time_point next = Clock::time_point::max();
  for (const Timer& t : queue.timers)
    if (PassesFilter(t, filter, min, max)) next = std::min(next, t.due);
  return next;
}

// The procedure is compared as well, so a timer set again with another procedure no longer matches
// its old message.
bool IsLiveTimerLocked(const MessageQueue& queue, HWND hwnd, UINT_PTR id, TIMERPROC proc) {
  return std::any_of(queue.timers.begin(), queue.timers.end(),
                     [&](const Timer& t) { return t.hwnd == hwnd && t.id == id && t.proc == proc; });
}

void DropWindowTimersLocked(MessageQueue& queue, HWND hwnd) {
  std::erase_if(queue.timers, [&](const Timer& t) { return t.hwnd == hwnd; });
}

}  // namespace sb::win

using namespace sb::win;

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  UINT_PTR result;
  {
    std::lock_guard<std::mutex> hold(TheKernel().mutex);
    if (hwnd) {
      Window* w = FindWindowLocked(hwnd);
      // A window's timers must be in its own thread's queue, where KillTimer looks for them, so
      // only that thread may set them.
      if (!w || w->thread_id != GetCurrentThreadId()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
      }
    }
    MessageQueue& queue = OwnQueueLocked();
    auto existing = std::find_if(queue.timers.begin(), queue.timers.end(),
                                 [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    // Without a window the id counts only if it names an existing timer to replace; otherwise a
    // fresh one is handed out.
    if (!hwnd && existing == queue.timers.end()) {
      id = TheKernel().next_timer_id++;
      // Skips 0 after a wrap-around, because a result of 0 means failure.
      if (TheKernel().next_timer_id == 0) TheKernel().next_timer_id = 1;
    }
    const UINT period = ClampElapse(elapse);
    Timer timer{hwnd, id, period, proc, Clock::now() + std::chrono::milliseconds(period), false};
    // Replacing a timer restarts its period and clears its reported mark.
    if (existing != queue.timers.end()) *existing = timer;
    else queue.timers.push_back(timer);
    // A window timer with id 0 is stored under 0 but answered with 1, since 0 would look like
    // failure.
    result = hwnd ? (id ? id : 1) : id;
  }
  NotifyChanged();  // waits with a timer deadline recompute it
  return result;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  std::lock_guard<std::mutex> hold(TheKernel().mutex);
  MessageQueue* queue = FindQueueLocked(GetCurrentThreadId());
  if (hwnd) {
    Window* w = FindWindowLocked(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    // Uses the queue of the window's thread, so another thread can stop a window's timer; a timer
    // without a window is sought in the caller's queue only.
    queue = FindQueueLocked(w->thread_id);
  }
  if (!queue || std::erase_if(queue->timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; }) == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}
