// Threads: start (possibly suspended), exit code, ids.
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <exception>
#include <system_error>
#include <thread>

#include "kernel_state.h"

namespace sb::win {
namespace {

// 0 means no id yet. Threads from CreateThread adopt theirs on starting; others get one at their
// first GetCurrentThreadId.
thread_local DWORD t_thread_id = 0;
// Ids run 4, 8, 12 and so on, which keeps 0 free for "none".
std::atomic<DWORD> g_next_thread_id{4};

// What Windows reports for a thread ended by an unhandled C++ exception.
constexpr DWORD kCppExceptionCode = 0xE06D7363;

// Shared by the handle table and the running thread. Once the handle exists, the suspend count,
// ended flag and exit code are read and written under the kernel mutex.
struct ThreadObject : KernelObject {
  DWORD id = 0;
  DWORD suspend_count = 0;
  bool ended = false;
  DWORD exit_code = STILL_ACTIVE;
  bool Signaled() const override { return ended; }
};

void RunThread(std::shared_ptr<ThreadObject> self, LPTHREAD_START_ROUTINE start, LPVOID parameter) {
  // Comes first so that the thread's own code sees the id that CreateThread reported.
  AdoptThreadId(self->id);
  {
    // The condition is shared by the whole kernel state, so a wake-up may concern something else;
    // the loop checks the count again each time.
    std::unique_lock<std::mutex> lock(TheKernel().mutex);
    while (self->suspend_count > 0) TheKernel().changed.wait(lock);
  }
  // Stays the exit code when start throws. The exception has to be caught here, since one that
  // leaves a std::thread's function ends the whole process.
  DWORD code = kCppExceptionCode;
  try {
    code = start(parameter);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "sheetbond: thread %u ended by an exception: %s\n", self->id, e.what());
  } catch (...) {
    std::fprintf(stderr, "sheetbond: thread %u ended by an exception\n", self->id);
  }
  // Done before the thread is marked ended, so whoever waits for its end finds the messaging
  // already shut down.
  EndThreadMessaging();
  {
    std::lock_guard<std::mutex> hold(TheKernel().mutex);
    self->exit_code = code;
    self->ended = true;
  }
  NotifyChanged();
}

}  // namespace

DWORD NewThreadId() { return g_next_thread_id.fetch_add(4); }

void AdoptThreadId(DWORD id) { t_thread_id = id; }

}  // namespace sb::win

using sb::win::ThreadObject;

DWORD GetCurrentThreadId() {
  if (sb::win::t_thread_id == 0) sb::win::t_thread_id = sb::win::NewThreadId();
  return sb::win::t_thread_id;
}

DWORD GetCurrentProcessId() { return static_cast<DWORD>(::getpid()); }

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags,
                    LPDWORD thread_id) {
  using namespace sb::win;
  // Only these two flags are accepted. The requested stack size is not used.
  if (!start || (flags & ~(CREATE_SUSPENDED | STACK_SIZE_PARAM_IS_A_RESERVATION)) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto self = std::make_shared<ThreadObject>();
  self->id = NewThreadId();
  self->suspend_count = (flags & CREATE_SUSPENDED) ? 1 : 0;
  HANDLE handle;
  {
    std::lock_guard<std::mutex> hold(TheKernel().mutex);
    // The handle is made before the thread starts. The thread keeps its own reference to the
    // object, so it can still store its exit code after the handle is gone.
    handle = InsertHandleLocked(self);
  }
  try {
    std::thread(RunThread, self, start, parameter).detach();
  } catch (const std::system_error&) {
    std::lock_guard<std::mutex> hold(TheKernel().mutex);
    // Takes back the handle made above, since no thread will ever signal it.
    TheKernel().handles.erase(reinterpret_cast<UINT_PTR>(handle));
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (thread_id) *thread_id = self->id;
  return handle;
}

// Returns the count from before the call: 1 means this call released the thread, 0 that it was not
// suspended, and -1 a bad handle.
DWORD ResumeThread(HANDLE thread) {
  using namespace sb::win;
  DWORD previous;
  {
    std::lock_guard<std::mutex> hold(TheKernel().mutex);
    auto self = FindLocked<ThreadObject>(thread);
    if (!self) {
      SetLastError(ERROR_INVALID_HANDLE);
      return static_cast<DWORD>(-1);
    }
    previous = self->suspend_count;
    if (self->suspend_count > 0) --self->suspend_count;
  }
  // Only the step from 1 to 0 lets RunThread go on, so only that one needs a wake-up.
  if (previous == 1) NotifyChanged();
  return previous;
}

// The code reads STILL_ACTIVE until RunThread stores the final one.
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exit_code) {
  using namespace sb::win;
  std::lock_guard<std::mutex> hold(TheKernel().mutex);
  auto self = FindLocked<ThreadObject>(thread);
  if (!self || !exit_code) {
    SetLastError(self ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *exit_code = self->exit_code;
  return TRUE;
}

DWORD GetThreadId(HANDLE thread) {
  using namespace sb::win;
  std::lock_guard<std::mutex> hold(TheKernel().mutex);
  auto self = FindLocked<ThreadObject>(thread);
  if (!self) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return self->id;
}
