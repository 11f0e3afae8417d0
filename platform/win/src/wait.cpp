// The one wait loop behind WaitForSingleObject, WaitForMultipleObjects and
// MsgWaitForMultipleObjects.
#include <algorithm>

#include "kernel_state.h"

namespace sb::win {
namespace {

// The mutex is held from the handle lookup to the result, except while WaitUntil sleeps, so
// testing an object and acquiring it are one step. The references in `objects` keep them alive if
// a handle is closed during the wait.
DWORD Wait(DWORD count, const HANDLE* handles, bool wait_all, DWORD milliseconds, bool with_queue,
           DWORD wake_mask) {
  if (count > MAXIMUM_WAIT_OBJECTS || (count == 0 && !with_queue) || (count > 0 && !handles)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::unique_lock<std::mutex> lock(TheKernel().mutex);
  std::vector<std::shared_ptr<KernelObject>> objects;
  objects.reserve(count);
  for (DWORD i = 0; i < count; ++i) {
    auto object = FindHandleLocked(handles[i]);
    if (!object) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    // Compares objects, not handles, so two handles to one object are refused as well; waiting for
    // any of them allows duplicates.
    if (wait_all && std::find(objects.begin(), objects.end(), object) != objects.end()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return WAIT_FAILED;
    }
    objects.push_back(std::move(object));
  }
  MessageQueue* queue = with_queue ? &OwnQueueLocked() : nullptr;
  const Clock::time_point deadline = DeadlineAfter(milliseconds);
  for (;;) {
    const Clock::time_point now = Clock::now();
    const bool input = queue && wake_mask != 0 && (WakeBitsLocked(*queue, now) & wake_mask) != 0;
    if (wait_all) {
      bool all = std::all_of(objects.begin(), objects.end(), [](auto& o) { return o->Signaled(); });
      // Nothing is acquired until all objects are signaled together, and with a queue the input
      // must be there too.
      if (all && (!queue || input)) {
        for (auto& o : objects) o->Acquire();
        return WAIT_OBJECT_0;
      }
    } else {
      // The lowest signaled index wins and only that object is acquired.
      for (DWORD i = 0; i < count; ++i) {
        if (objects[i]->Signaled()) {
          objects[i]->Acquire();
          return WAIT_OBJECT_0 + i;
        }
      }
      // Input is reported as the index after the last handle: 2 with two handles. Signaled objects
      // come first.
      if (input) return WAIT_OBJECT_0 + count;
    }
    // Tested after the objects, so a timeout of 0 still checks them once.
    if (now >= deadline) return WAIT_TIMEOUT;
    Clock::time_point wake_at = deadline;
    // A timer falling due notifies nobody, so the sleep must end by then. Timers already reported
    // are left out, as their past due time would make the loop spin.
    if (queue && (wake_mask & QS_TIMER)) wake_at = std::min(wake_at, NextTimerDueLocked(*queue, true));
    WaitUntil(lock, wake_at);
  }
}

}  // namespace
}  // namespace sb::win

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  return sb::win::Wait(1, &handle, false, milliseconds, false, 0);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD milliseconds) {
  return sb::win::Wait(count, handles, wait_all != FALSE, milliseconds, false, 0);
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD milliseconds,
                                DWORD wake_mask) {
  return sb::win::Wait(count, handles, wait_all != FALSE, milliseconds, true, wake_mask);
}
