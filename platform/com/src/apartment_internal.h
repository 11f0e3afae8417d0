#pragma once
// The apartment of one thread: its hidden window, the calls waiting to run
// in it, and the references other apartments and processes hold on its
// objects.
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "com/unknown.h"
#include "win/window.h"

namespace sb::com {

class Apartment;

// One reference on an object, held for others (a proxy in another apartment,
// a peer process) and given back on the object's own thread: by Drop, or by
// the apartment when it ends. Only the apartment's thread touches `object()`.
class KeptRef {
 public:
  KeptRef(std::shared_ptr<Apartment> home, IUnknown* object) : home_(std::move(home)), object_(object) {}
  ~KeptRef();
  KeptRef(const KeptRef&) = delete;
  KeptRef& operator=(const KeptRef&) = delete;

  const std::shared_ptr<Apartment>& home() const { return home_; }
  // Null once given back. Use the object only on the home thread.
  IUnknown* object() const;

 private:
  friend class Apartment;
  std::shared_ptr<Apartment> home_;
  IUnknown* object_;  // null once released
};

class Apartment : public std::enable_shared_from_this<Apartment> {
 public:
  // Work carried to the apartment's thread. `abandon` runs (on any thread)
  // instead of `run` when the apartment ends before it could run.
  struct Task {
    std::function<void()> run;
    std::function<void()> abandon;
    // Releases still run when the apartment ends in order (CoUninitialize):
    // they are due on this thread anyway.
    bool run_at_orderly_end = false;
  };

  // The calling thread's apartment; null outside CoInitialize.
  static std::shared_ptr<Apartment> Current();
  // For CoInitializeEx / CoUninitialize.
  static HRESULT Enter(bool multithreaded);
  static void Leave();

  explicit Apartment(DWORD thread_id, bool multithreaded);
  ~Apartment();

  DWORD thread_id() const { return thread_id_; }
  bool is_current() const;
  bool ended() const;

  // Whether calls wait to run here.
  bool has_work() const;

  // Queues `task` for the apartment's thread; false (and nothing queued) when
  // the apartment has ended or its thread's queue is gone.
  [[nodiscard]] bool Post(Task task);

  // Holds a reference on `object` (AddRef'ed here) for another apartment or
  // process; call on this apartment's thread.
  std::shared_ptr<KeptRef> Keep(IUnknown* object);

  // Runs `call` on this apartment's thread and waits for it (directly when
  // already there). RPC_E_DISCONNECTED when the apartment ends first.
  HRESULT RunHere(const std::function<HRESULT()>& call);

  // Ends the apartment (see CoUninitialize); `orderly` on its own thread
  // from CoUninitialize, otherwise as its thread goes away.
  void End(bool orderly);

 private:
  friend class KeptRef;
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  // Runs the queued tasks (on the apartment's thread, for its message).
  void RunOne();
  bool WakeLocked();
  // has_tasks_ follows tasks_; under mu_, after each change.
  void TasksChangedLocked();
  void Drop(KeptRef* ref);

  const DWORD thread_id_;
  const bool multithreaded_;
  HWND window_ = nullptr;
  mutable std::mutex mu_;
  std::deque<Task> tasks_;
  // Whether tasks_ holds any: read without the lock by threads that spin
  // on a connection and leave it as soon as work comes in.
  std::atomic<bool> has_tasks_{false};
  // The references held here, each listed until its destructor (Drop) takes
  // it out: End reaches every one, even one whose last owner is just going.
  std::unordered_set<KeptRef*> kept_;
  bool ended_ = false;
  bool wake_posted_ = false;  // a message for the queued tasks is on its way
};

// Waits until `event` is signalled. Inside an apartment the calling thread
// serves its messages meanwhile (incoming calls, timers, anything posted);
// a WM_QUIT taken meanwhile is posted again once the wait is over, so the
// thread's own loop still sees it. Outside an apartment it simply waits.
void WaitServing(HANDLE event);

}  // namespace sb::com
