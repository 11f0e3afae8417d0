// Events: the signalled flag, manual or automatic reset, process-local names.
#include <map>

#include "kernel_state.h"

namespace sb::win {
namespace {

struct EventObject : KernelObject {
  bool manual_reset;
  bool signaled;
  EventObject(bool manual, bool initial) : manual_reset(manual), signaled(initial) {}
  bool Signaled() const override { return signaled; }
  void Acquire() override {
    // An automatic event is used up by the wait it satisfies; a manual one stays signalled until
    // ResetEvent.
    if (!manual_reset) signaled = false;
  }
};

// Weak references, so a name does not keep its event alive. Once the last owner lets go, the name
// can be used for a new event.
std::map<std::wstring, std::weak_ptr<EventObject>>& NamedEventsLocked() {
  static auto* names = new std::map<std::wstring, std::weak_ptr<EventObject>>;
  return *names;
}

BOOL SetState(HANDLE handle, bool signaled) {
  {
    std::lock_guard<std::mutex> hold(TheKernel().mutex);
    // Also null for a live handle to another kind of object, because the lookup casts to
    // EventObject.
    auto event = FindLocked<EventObject>(handle);
    if (!event) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    event->signaled = signaled;
  }
  // Clearing the flag cannot satisfy a wait, so only setting it wakes the waiters.
  if (signaled) NotifyChanged();
  return TRUE;
}

}  // namespace
}  // namespace sb::win

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manual_reset, BOOL initial_state, LPCWSTR name) {
  using namespace sb::win;
  std::lock_guard<std::mutex> hold(TheKernel().mutex);
  if (name && *name) {
    auto& names = NamedEventsLocked();
    auto it = names.find(name);
    if (it != names.end()) {
      if (auto existing = it->second.lock()) {
        SetLastError(ERROR_ALREADY_EXISTS);
        // A new handle to the same object; the reset mode and initial state passed in are ignored.
        return InsertHandleLocked(existing);
      }
    }
    auto event = std::make_shared<EventObject>(manual_reset != FALSE, initial_state != FALSE);
    names[name] = event;
    SetLastError(ERROR_SUCCESS);
    return InsertHandleLocked(event);
  }
  // Cleared so the caller can tell a new event from an existing one.
  SetLastError(ERROR_SUCCESS);
  return InsertHandleLocked(std::make_shared<EventObject>(manual_reset != FALSE, initial_state != FALSE));
}

BOOL SetEvent(HANDLE event) { return sb::win::SetState(event, true); }
BOOL ResetEvent(HANDLE event) { return sb::win::SetState(event, false); }
