// Per-thread message queues: posting, retrieval, dispatch, the quit request.
#include "kernel_state.h"

namespace sb::win {
namespace {

// Windows refuses posts beyond this many waiting messages.
constexpr size_t kPostedLimit = 10000;

// Tears the calling thread's messaging down when a thread this library did
// not start ends (threads it started do this before signalling their handle).
struct ThreadMessagingGuard {
  // Set when the thread's queue is created, so a thread without one skips the teardown.
  bool armed = false;
  ~ThreadMessagingGuard() {
    if (armed) EndThreadMessaging();
  }
};
thread_local ThreadMessagingGuard t_guard;

// As a filter, this value selects messages that belong to no window.
const HWND kThreadOnly = reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1));

bool Passes(HWND msg_hwnd, UINT message, HWND filter, UINT min, UINT max) {
  if (filter == kThreadOnly) {
    if (msg_hwnd) return false;
  } else if (filter && msg_hwnd != filter) {
    return false;
  }
  // Two zeros mean no range at all; 0 to 5 is an ordinary range that admits messages 0 through 5.
  return (min == 0 && max == 0) || (message >= min && message <= max);
}

// Validates a window filter; false (last error set) when it names no window
// of the calling thread.
bool FilterIsValidLocked(HWND filter) {
  if (!filter || filter == kThreadOnly) return true;
  Window* w = FindWindowLocked(filter);
  if (!w || w->thread_id != GetCurrentThreadId()) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  return true;
}

bool PeekLocked(std::unique_lock<std::mutex>& lock, MessageQueue& queue, MSG* msg, HWND filter, UINT min,
                UINT max, bool remove) {
  // Must come first: it lets go of the lock while procedures run, and they may post messages or
  // change timers. The clock and the queue are read after that.
  ServeSentMessages(lock, queue);
  const Clock::time_point now = Clock::now();
  // Everything that has arrived counts as seen from here on, even messages the filters reject, so
  // WakeBitsLocked reports only later posts.
  queue.new_bits = 0;
  MarkDueTimersReportedLocked(queue, now);
  for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it) {
    if (!Passes(it->hwnd, it->message, filter, min, max)) continue;
    *msg = *it;
    if (remove) queue.posted.erase(it);
    return true;
  }
  // Quit is a flag rather than a queued message, so posted messages that pass the filters come out
  // before it. Due timers come last.
  if (queue.quit && ((min == 0 && max == 0) || (WM_QUIT >= min && WM_QUIT <= max))) {
    *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(queue.quit_code), 0, GetTickCount(), {0, 0}};
    if (remove) queue.quit = false;
    return true;
  }
  return TakeDueTimerLocked(queue, filter, min, max, remove, now, msg);
}

}  // namespace

MessageQueue* FindQueueLocked(DWORD thread_id) {
  auto& queues = TheKernel().queues;
  auto it = queues.find(thread_id);
  return it == queues.end() ? nullptr : it->second.get();
}

MessageQueue& OwnQueueLocked() {
  const DWORD id = GetCurrentThreadId();
  // Indexing creates an empty slot on first use, which is filled below.
  auto& slot = TheKernel().queues[id];
  if (!slot) {
    slot = std::make_shared<MessageQueue>();
    slot->thread_id = id;
    t_guard.armed = true;
  }
  return *slot;
}

bool PostLocked(MessageQueue& queue, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // Sent messages and the quit flag do not count towards the limit. The caller must call
  // NotifyChanged after a successful post, as this function wakes nobody.
  if (queue.posted.size() >= kPostedLimit) {
    SetLastError(ERROR_NOT_ENOUGH_QUOTA);
    return false;
  }
  queue.posted.push_back(MSG{hwnd, message, wparam, lparam, GetTickCount(), {0, 0}});
  queue.new_bits |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
  return true;
}

bool ServeSentMessages(std::unique_lock<std::mutex>& lock, MessageQueue& queue) {
  bool served = false;
  while (!queue.sent.empty()) {
    // Taken off the queue before the lock is released, so a procedure that reads messages itself
    // cannot serve the same call again.
    std::shared_ptr<SentMessage> call = std::move(queue.sent.front());
    queue.sent.pop_front();
    served = true;
    lock.unlock();
    LRESULT result = CallWindowOf(call->hwnd, call->message, call->wparam, call->lparam);
    lock.lock();
    // The result is stored before done is set, both under the lock, so whoever sees done also sees
    // the answer.
    call->result = result;
    call->done = true;
    NotifyChanged();
  }
  return served;
}

DWORD WakeBitsLocked(MessageQueue& queue, Clock::time_point now) {
  DWORD bits = queue.new_bits;
  // Worked out from the queue itself, so this bit stays on until the sent messages are served,
  // unlike the posted bits that a read clears.
  if (!queue.sent.empty()) bits |= QS_SENDMESSAGE;
  if (NextTimerDueLocked(queue, true) <= now) bits |= QS_TIMER;
  return bits;
}

void EndThreadMessaging() {
  const DWORD id = GetCurrentThreadId();
  {
    std::lock_guard<std::mutex> hold(TheKernel().mutex);
    auto& queues = TheKernel().queues;
    auto it = queues.find(id);
    // A thread without a queue has nothing to remove, so a second call does no harm.
    if (it == queues.end()) return;
    for (auto& call : it->second->sent) call->done = true;  // answered 0
    queues.erase(it);
    DropThreadWindowsLocked(id);
  }
  // Keeps the guard from repeating the teardown when the thread ends.
  t_guard.armed = false;
  NotifyChanged();
}

}  // namespace sb::win

using namespace sb::win;

BOOL PostThreadMessageW(DWORD thread_id, UINT message, WPARAM wparam, LPARAM lparam) {
  {
    std::lock_guard<std::mutex> hold(TheKernel().mutex);
    // Only looks the queue up. A thread that has not yet created its own cannot be posted to.
    MessageQueue* queue = FindQueueLocked(thread_id);
    if (!queue) {
      SetLastError(ERROR_INVALID_THREAD_ID);
      return FALSE;
    }
    if (!PostLocked(*queue, nullptr, message, wparam, lparam)) return FALSE;
  }
  NotifyChanged();
  return TRUE;
}

BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filter_min, UINT filter_max, UINT remove) {
  if (!msg) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  std::unique_lock<std::mutex> lock(TheKernel().mutex);
  // Created even if nothing is waiting, so a single peek is enough to let other threads post to
  // this one.
  MessageQueue& queue = OwnQueueLocked();
  if (!FilterIsValidLocked(hwnd)) return FALSE;
  return PeekLocked(lock, queue, msg, hwnd, filter_min, filter_max, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

// Returns 1 for a message, 0 for WM_QUIT and -1 for an error, so a caller that only tests for
// nonzero would take an error for a message.
BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filter_min, UINT filter_max) {
  if (!msg) {
    SetLastError(ERROR_NOACCESS);
    return -1;
  }
  std::unique_lock<std::mutex> lock(TheKernel().mutex);
  MessageQueue& queue = OwnQueueLocked();
  for (;;) {
    // Checked on every round, because the window may be destroyed while the lock is released for a
    // procedure or a wait.
    if (!FilterIsValidLocked(hwnd)) return -1;
    if (PeekLocked(lock, queue, msg, hwnd, filter_min, filter_max, true)) return msg->message == WM_QUIT ? 0 : 1;
    // PeekLocked ends holding the lock with no sent message waiting, so
    // nothing can arrive unnoticed between the look and the wait.
    // A due timer the filters exclude must not turn this wait into a spin.
    WaitUntil(lock, NextFilteredTimerDueLocked(queue, hwnd, filter_min, filter_max));
  }
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessageW(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam != 0) {
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    {
      std::lock_guard<std::mutex> hold(TheKernel().mutex);
      MessageQueue* queue = FindQueueLocked(GetCurrentThreadId());
      // The timer may have been removed after its message was fetched; such a message is dropped
      // and its procedure not called.
      if (!queue || !IsLiveTimerLocked(*queue, msg->hwnd, msg->wParam, proc)) return 0;
    }
    // The lock is released by now. The procedure may call back into these functions, and the mutex
    // cannot be taken twice by one thread.
    try {
      proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    } catch (...) {
      ReportEscapedException("timer procedure", WM_TIMER);
    }
    return 0;
  }
  if (!msg->hwnd) return 0;
  {
    std::lock_guard<std::mutex> hold(TheKernel().mutex);
    Window* w = FindWindowLocked(msg->hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    // A window's procedure runs only on the thread that owns the window.
    if (w->thread_id != GetCurrentThreadId()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return 0;
    }
  }
  return CallWindowOf(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void PostQuitMessage(int exit_code) {
  {
    std::lock_guard<std::mutex> hold(TheKernel().mutex);
    MessageQueue& queue = OwnQueueLocked();
    // Calling this again before the quit is read leaves one WM_QUIT, with the latest exit code.
    queue.quit = true;
    queue.quit_code = exit_code;
    queue.new_bits |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
  }
  NotifyChanged();
}
