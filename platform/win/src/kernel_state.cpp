/*
 * Holds the process-wide kernel state, its handle table and the shared deadline and wait helpers.
 * A handle is a number mapped to a shared reference, so an object found through it outlives a
 * CloseHandle made meanwhile. The Locked functions need the kernel mutex held, whereas CloseHandle
 * takes it itself and must be called without it.
 */
#include "kernel_state.h"

namespace sb::win {

Kernel& TheKernel() {
  static Kernel* kernel = new Kernel;
  return *kernel;
}

// Handle values are never reused: a stale handle kept by a caller names
// nothing rather than some newer object.
HANDLE InsertHandleLocked(std::shared_ptr<KernelObject> object) {
  Kernel& k = TheKernel();
  UINT_PTR value = k.next_handle;
  k.next_handle += 4;
  k.handles.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> FindHandleLocked(HANDLE handle) {
  Kernel& k = TheKernel();
  auto it = k.handles.find(reinterpret_cast<UINT_PTR>(handle));
  return it == k.handles.end() ? nullptr : it->second;
}

Clock::time_point DeadlineAfter(DWORD milliseconds) {
  if (milliseconds == INFINITE) return Clock::time_point::max();
  return Clock::now() + std::chrono::milliseconds(milliseconds);
}

// May return early, since any change wakes it and the lock is released while it sleeps. Callers
// must test their condition again.
void WaitUntil(std::unique_lock<std::mutex>& lock, Clock::time_point deadline) {
  if (deadline == Clock::time_point::max()) TheKernel().changed.wait(lock);
  else TheKernel().changed.wait_until(lock, deadline);
}

}  // namespace sb::win

BOOL CloseHandle(HANDLE handle) {
  using namespace sb::win;
  std::shared_ptr<KernelObject> released;  // destroyed after the lock is let go
  {
    std::lock_guard<std::mutex> hold(TheKernel().mutex);
    auto& handles = TheKernel().handles;
    auto it = handles.find(reinterpret_cast<UINT_PTR>(handle));
    if (it == handles.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    released = std::move(it->second);
    handles.erase(it);
  }
  return TRUE;
}
