// Apartments: CoInitialize(Ex), CoUninitialize, the hidden window that
// receives calls, and the modal wait that serves them (see com/apartment.h).
#include "com/apartment.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "apartment_internal.h"
#include "base/trace.h"

namespace sb::com {

namespace {

// The message that tells an apartment's window to run its next call.
constexpr UINT kCallMessage = WM_APP + 0x3C0;
constexpr wchar_t kWindowClass[] = L"SbComApartmentWindow";
constexpr auto kCallSpin = std::chrono::microseconds(50);

struct ThreadApartment {
  int entries = 0;
  std::shared_ptr<Apartment> apartment;
  ~ThreadApartment() {
    // The thread ends inside its apartment: waiting calls are answered, the
    // references others hold leak as they do on the platform.
    if (apartment) apartment->End(false);
  }
};
thread_local ThreadApartment t_apartment;

bool EnsureWindowClass(WNDPROC proc) {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [&] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = kWindowClass;
    ok = RegisterClassW(&wc) != 0;
  });
  return ok;
}

}  // namespace

IUnknown* KeptRef::object() const {
  std::lock_guard lock(home_->mu_);
  return object_;
}

KeptRef::~KeptRef() {
  if (home_) home_->Drop(this);
}

std::shared_ptr<Apartment> Apartment::Current() { return t_apartment.apartment; }

HRESULT Apartment::Enter(bool multithreaded) {
  ThreadApartment& t = t_apartment;
  if (t.entries > 0) {
    if (t.apartment->multithreaded_ != multithreaded) return RPC_E_CHANGED_MODE;
    ++t.entries;
    return S_FALSE;
  }
  auto apartment = std::make_shared<Apartment>(GetCurrentThreadId(), multithreaded);
  if (!EnsureWindowClass(&Apartment::WindowProc)) return E_OUTOFMEMORY;
  apartment->window_ = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                       apartment.get());
  if (!apartment->window_) return E_OUTOFMEMORY;
  t.apartment = std::move(apartment);
  t.entries = 1;
  SB_TRACE("com", "thread %u enters its apartment", static_cast<unsigned>(GetCurrentThreadId()));
  return S_OK;
}

void Apartment::Leave() {
  ThreadApartment& t = t_apartment;
  if (t.entries == 0) return;
  if (--t.entries > 0) return;
  std::shared_ptr<Apartment> apartment = std::move(t.apartment);
  apartment->End(true);
  SB_TRACE("com", "thread %u leaves its apartment", static_cast<unsigned>(GetCurrentThreadId()));
}

Apartment::Apartment(DWORD thread_id, bool multithreaded) : thread_id_(thread_id), multithreaded_(multithreaded) {}

Apartment::~Apartment() = default;

bool Apartment::is_current() const { return t_apartment.apartment.get() == this; }

bool Apartment::ended() const {
  std::lock_guard lock(mu_);
  return ended_;
}

bool Apartment::has_work() const { return has_tasks_.load(std::memory_order_acquire); }

void Apartment::TasksChangedLocked() { has_tasks_.store(!tasks_.empty(), std::memory_order_release); }

bool Apartment::Post(Task task) {
  std::lock_guard lock(mu_);
  if (ended_) return false;
  tasks_.push_back(std::move(task));
  if (!WakeLocked()) {
    tasks_.pop_back();
    return false;
  }
  TasksChangedLocked();
  return true;
}

bool Apartment::WakeLocked() {
  // Tasks queued behind a message not yet served ride along with it, so the
  // thread's queue never fills up with our messages however many calls come.
  if (wake_posted_) return true;
  if (!PostMessageW(window_, kCallMessage, 0, 0)) return false;
  wake_posted_ = true;
  return true;
}

void Apartment::RunOne() {
  // One message stands for every task queued since it was posted.
  {
    std::lock_guard lock(mu_);
    wake_posted_ = false;
  }
  for (;;) {
    Task task;
    {
      std::lock_guard lock(mu_);
      if (tasks_.empty()) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
      TasksChangedLocked();
    }
    try {
      task.run();
    } catch (...) {
      // A call must not take the message loop down with it.
    }
  }
}

LRESULT CALLBACK Apartment::WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  } else if (message == kCallMessage) {
    if (auto* self = reinterpret_cast<Apartment*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA))) self->RunOne();
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

std::shared_ptr<KeptRef> Apartment::Keep(IUnknown* object) {
  object->AddRef();
  auto ref = std::make_shared<KeptRef>(shared_from_this(), object);
  {
    std::lock_guard lock(mu_);
    if (!ended_) {
      kept_.insert(ref.get());
      return ref;
    }
    ref->object_ = nullptr;
  }
  // Too late to hold anything here: given back at once, and outside the
  // lock, since a last release may well let go of other references here.
  object->Release();
  return ref;
}

void Apartment::Drop(KeptRef* ref) {
  IUnknown* object = nullptr;
  {
    std::lock_guard lock(mu_);
    kept_.erase(ref);
    object = ref->object_;
    ref->object_ = nullptr;
    if (!object || ended_) return;
    if (!is_current()) {
      tasks_.push_back({[object] { object->Release(); }, [] {}, true});
      if (WakeLocked()) {
        TasksChangedLocked();
        return;
      }
      tasks_.pop_back();
      return;  // the thread is going away: the reference leaks with it
    }
  }
  object->Release();
}

void Apartment::End(bool orderly) {
  std::deque<Task> tasks;
  std::vector<IUnknown*> held;
  {
    std::lock_guard lock(mu_);
    if (ended_) return;
    ended_ = true;
    tasks.swap(tasks_);
    TasksChangedLocked();
    // A reference whose last owner is letting go of it right now is still
    // listed (its destructor waits for the lock to take it out): its object
    // is given back here with the others.
    for (KeptRef* ref : kept_) {
      if (ref->object_) held.push_back(ref->object_);
      ref->object_ = nullptr;
    }
    kept_.clear();
  }
  for (Task& task : tasks) {
    try {
      if (orderly && task.run_at_orderly_end)
        task.run();
      else if (task.abandon)
        task.abandon();
    } catch (...) {
    }
  }
  if (!orderly) return;
  for (IUnknown* object : held) object->Release();
  DestroyWindow(window_);
  window_ = nullptr;
}

HRESULT Apartment::RunHere(const std::function<HRESULT()>& call) {
  if (is_current()) return call();
  // The event is made only when the caller has to sleep (see Finish/Wait).
  struct State {
    HRESULT hr = RPC_E_DISCONNECTED;
    std::atomic<HANDLE> done{nullptr};
    std::atomic<bool> finished{false};
    ~State() {
      if (HANDLE h = done.load()) CloseHandle(h);
    }
    void Finish(HRESULT result) {
      hr = result;
      finished.store(true);
      if (HANDLE h = done.load()) SetEvent(h);
    }
  };
  auto state = std::make_shared<State>();
  Task task{[state, &call] { state->Finish(call()); }, [state] { state->Finish(RPC_E_DISCONNECTED); }};
  if (!Post(std::move(task))) return RPC_E_DISCONNECTED;
  // Short calls are over before a sleep and a wake-up would be.
  const auto spin_until = std::chrono::steady_clock::now() + kCallSpin;
  while (!state->finished.load() && std::chrono::steady_clock::now() < spin_until) std::this_thread::yield();
  if (!state->finished.load()) {
    HANDLE h = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!h) return E_OUTOFMEMORY;
    state->done.store(h);
    // Finish stores `finished` before it reads `done`, we store `done`
    // before we read `finished`: one of us sees the other.
    if (!state->finished.load()) WaitServing(h);
  }
  return state->hr;
}

void WaitServing(HANDLE event) {
  if (!Apartment::Current()) {
    WaitForSingleObject(event, INFINITE);
    return;
  }
  bool quit = false;
  int quit_code = 0;
  while (WaitForSingleObject(event, 0) != WAIT_OBJECT_0) {
    DWORD woke = MsgWaitForMultipleObjects(1, &event, FALSE, INFINITE, QS_ALLINPUT);
    if (woke == WAIT_OBJECT_0) break;
    if (woke == WAIT_FAILED) {
      WaitForSingleObject(event, INFINITE);
      break;
    }
    MSG msg;
    while (WaitForSingleObject(event, 0) != WAIT_OBJECT_0 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        quit = true;
        quit_code = static_cast<int>(msg.wParam);
        continue;
      }
      DispatchMessageW(&msg);
    }
  }
  if (quit) PostQuitMessage(quit_code);
}

}  // namespace sb::com

HRESULT CoInitializeEx(LPVOID reserved, DWORD coinit) {
  if (reserved) return E_INVALIDARG;
  return sb::com::Apartment::Enter((coinit & COINIT_APARTMENTTHREADED) == 0);
}

HRESULT CoInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

void CoUninitialize() { sb::com::Apartment::Leave(); }
