// Window classes and message-only windows; PostMessageW and SendMessageW.
#include <algorithm>
#include <cstdio>
#include <exception>

#include "base/text.h"
#include "kernel_state.h"

namespace sb::win {
namespace {

// The caller must hold the kernel mutex. The result points into the class vector, so it is good
// only until a class is added or removed, and not after the lock is released. Names match without
// regard to case.
WindowClass* FindClassLocked(std::wstring_view name) {
  auto& classes = TheKernel().classes;
  auto it = std::find_if(classes.begin(), classes.end(), [&](auto& c) { return EqualsNoCase(c.name, name); });
  return it == classes.end() ? nullptr : &*it;
}

// A class may also be named by its atom, as MAKEINTATOM does.
std::wstring ClassNameOf(LPCWSTR name) {
  // A value up to 0xFFFF is taken as an atom and is not dereferenced. An unknown atom and a null
  // name both give an empty string, which the callers treat as "no such class". Reads the class
  // list, so the lock must be held.
  auto value = reinterpret_cast<UINT_PTR>(name);
  if (value != 0 && value <= 0xFFFF) {
    for (auto& c : TheKernel().classes)
      if (c.atom == value) return c.name;
    return {};
  }
  return name ? std::wstring(name) : std::wstring();
}

}  // namespace

// Needs the kernel mutex. The pointer must not be used after unlocking, because another thread may
// then erase its own window.
Window* FindWindowLocked(HWND hwnd) {
  auto& windows = TheKernel().windows;
  auto it = windows.find(reinterpret_cast<UINT_PTR>(hwnd));
  return it == windows.end() ? nullptr : &it->second;
}

// Removes the entries directly, so no WM_DESTROY or WM_NCDESTROY reaches the procedures of these
// windows.
void DropThreadWindowsLocked(DWORD thread_id) {
  std::erase_if(TheKernel().windows, [&](auto& entry) { return entry.second.thread_id == thread_id; });
}

void ReportEscapedException(const char* where, UINT message) {
  try {
    // Rethrows the exception being handled so its type can be examined. This works only when
    // called from inside a catch block; elsewhere a bare throw ends the process.
    throw;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "sheetbond: %s for message 0x%04x ended by an exception: %s\n", where, message, e.what());
  } catch (...) {
    std::fprintf(stderr, "sheetbond: %s for message 0x%04x ended by an exception\n", where, message);
  }
}

// Keeps an exception from unwinding into the code that delivers messages: it is reported and the
// message counts as answered with 0.
LRESULT CallGuarded(WNDPROC proc, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  try {
    return proc(hwnd, message, wparam, lparam);
  } catch (...) {
    ReportEscapedException("window procedure", message);
    return 0;
  }
}

LRESULT CallWindowOf(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  WNDPROC proc;
  {
    std::lock_guard<std::mutex> hold(TheKernel().mutex);
    Window* w = FindWindowLocked(hwnd);
    if (!w) return 0;
    // The procedure is copied out and called after the lock is gone. It will often call functions
    // here that take the same mutex, which is not recursive and would deadlock.
    proc = w->proc;
  }
  return CallGuarded(proc, hwnd, message, wparam, lparam);
}

}  // namespace sb::win

using namespace sb::win;
using sb::EqualsNoCase;

ATOM RegisterClassW(const WNDCLASSW* wc) {
  if (!wc || !wc->lpfnWndProc || !wc->lpszClassName || !*wc->lpszClassName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard<std::mutex> hold(TheKernel().mutex);
  // Because the lookup ignores case, registering "PANE" fails while "Pane" exists.
  if (FindClassLocked(wc->lpszClassName)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  ATOM atom = TheKernel().next_atom++;
  TheKernel().classes.push_back(WindowClass{wc->lpszClassName, wc->lpfnWndProc, wc->hInstance, atom});
  return atom;
}

BOOL UnregisterClassW(LPCWSTR class_name, HINSTANCE) {
  std::lock_guard<std::mutex> hold(TheKernel().mutex);
  std::wstring name = ClassNameOf(class_name);
  WindowClass* c = name.empty() ? nullptr : FindClassLocked(name);
  if (!c) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  // Windows are matched by class name, so a single remaining window of any thread keeps the class
  // registered.
  for (auto& [value, w] : TheKernel().windows) {
    if (EqualsNoCase(w.class_name, c->name)) {
      SetLastError(ERROR_CLASS_HAS_WINDOWS);
      return FALSE;
    }
  }
  auto& classes = TheKernel().classes;
  // The vector is contiguous, so the pointer difference is the index to erase.
  classes.erase(classes.begin() + (c - classes.data()));
  return TRUE;
}

HWND CreateWindowExW(DWORD ex_style, LPCWSTR class_name, LPCWSTR window_name, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  HWND hwnd;
  std::wstring name;
  {
    std::lock_guard<std::mutex> hold(TheKernel().mutex);
    name = ClassNameOf(class_name);
    WindowClass* c = name.empty() ? nullptr : FindClassLocked(name);
    if (!c) {
      SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
      return nullptr;
    }
    // Takes the registered spelling, which is what the procedure then sees in CREATESTRUCTW,
    // whatever case the caller used.
    name = c->name;
    // PostMessageW and SendMessageW reach a window through its thread's queue, so that queue must
    // exist before the window can be found.
    OwnQueueLocked();
    UINT_PTR value = TheKernel().next_window;
    TheKernel().next_window += 4;
    hwnd = reinterpret_cast<HWND>(value);
    // The entry goes in before WM_NCCREATE, so the procedure can already store user data under its
    // handle.
    TheKernel().windows.emplace(value, Window{GetCurrentThreadId(), c->proc, c->name, instance, parent});
  }
  // This structure and the name it points to live on the stack: a procedure may read them during
  // the two creation messages but must not keep the pointer.
  CREATESTRUCTW cs{param,  instance, menu, parent, height, width, y, x, static_cast<LONG>(style),
                   window_name, name.c_str(), ex_style};
  auto lp = reinterpret_cast<LPARAM>(&cs);
  // Refusal at this stage skips WM_DESTROY and sends only WM_NCDESTROY. The lock is taken after
  // that call, since the procedure may need it.
  if (!CallWindowOf(hwnd, WM_NCCREATE, 0, lp)) {
    CallWindowOf(hwnd, WM_NCDESTROY, 0, 0);
    std::lock_guard<std::mutex> hold(TheKernel().mutex);
    TheKernel().windows.erase(reinterpret_cast<UINT_PTR>(hwnd));
    SetLastError(ERROR_SUCCESS);
    return nullptr;
  }
  if (CallWindowOf(hwnd, WM_CREATE, 0, lp) == -1) {
    // After WM_NCCREATE succeeded the window gets the full teardown, with both destroy messages
    // and its timers dropped.
    DestroyWindow(hwnd);
    SetLastError(ERROR_SUCCESS);
    return nullptr;
  }
  return hwnd;
}

BOOL DestroyWindow(HWND hwnd) {
  {
    std::lock_guard<std::mutex> hold(TheKernel().mutex);
    Window* w = FindWindowLocked(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    // Only the creating thread may destroy a window, so both messages below run on the thread that
    // owns it.
    if (w->thread_id != GetCurrentThreadId()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    if (w->destroying) return TRUE;  // DestroyWindow from its own WM_DESTROY
    // Set under the lock before any message goes out, so a nested call returns at once instead of
    // sending WM_DESTROY again.
    w->destroying = true;
  }
  CallWindowOf(hwnd, WM_DESTROY, 0, 0);
  CallWindowOf(hwnd, WM_NCDESTROY, 0, 0);
  {
    std::lock_guard<std::mutex> hold(TheKernel().mutex);
    // Erased only after both messages, so the procedure can still read its user data while
    // cleaning up. The thread check above makes the current thread's queue the window's queue.
    TheKernel().windows.erase(reinterpret_cast<UINT_PTR>(hwnd));
    if (MessageQueue* queue = FindQueueLocked(GetCurrentThreadId())) DropWindowTimersLocked(*queue, hwnd);
  }
  NotifyChanged();  // a thread waiting with this window as its filter must notice
  return TRUE;
}

BOOL IsWindow(HWND hwnd) {
  std::lock_guard<std::mutex> hold(TheKernel().mutex);
  return FindWindowLocked(hwnd) ? TRUE : FALSE;
}

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  {
    std::lock_guard<std::mutex> hold(TheKernel().mutex);
    MessageQueue* queue;
    if (!hwnd) {
      // A null handle posts to the calling thread itself, creating its queue if needed.
      queue = &OwnQueueLocked();
    } else {
      Window* w = FindWindowLocked(hwnd);
      queue = w ? FindQueueLocked(w->thread_id) : nullptr;
      if (!queue) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
      }
    }
    if (!PostLocked(*queue, hwnd, message, wparam, lparam)) return FALSE;
  }
  NotifyChanged();
  return TRUE;
}

LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  std::unique_lock<std::mutex> lock(TheKernel().mutex);
  Window* w = FindWindowLocked(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  const DWORD target_thread = w->thread_id;
  if (target_thread == GetCurrentThreadId()) {
    // CallWindowOf takes the same mutex, so it must be released first.
    lock.unlock();
    return CallWindowOf(hwnd, message, wparam, lparam);
  }
  MessageQueue* target = FindQueueLocked(target_thread);
  if (!target) return 0;
  MessageQueue& own = OwnQueueLocked();
  // Shared ownership keeps the call alive for both sides: the target's queue holds it until
  // served, and this thread reads the result afterwards.
  auto call = std::make_shared<SentMessage>(SentMessage{hwnd, message, wparam, lparam});
  target->sent.push_back(call);
  NotifyChanged();
  while (!call->done) {
    // Serving incoming calls while waiting lets two threads send to each other without deadlock.
    // After serving one, done is tested again before sleeping, as the answer may have arrived
    // meanwhile.
    if (ServeSentMessages(lock, own)) continue;
    TheKernel().changed.wait(lock);
  }
  return call->result;
}

LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM, LPARAM) {
  switch (message) {
    case WM_NCCREATE:
      // Without TRUE here CreateWindowExW would abandon a window whose procedure passes this
      // message on.
      return TRUE;
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    default:
      return 0;
  }
}

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // Not guarded: when a window procedure forwards to another one, an exception travels up to the
  // CallGuarded around the outer call.
  return proc ? proc(hwnd, message, wparam, lparam) : 0;
}

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD process_id) {
  std::lock_guard<std::mutex> hold(TheKernel().mutex);
  Window* w = FindWindowLocked(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // Windows in this table belong to this process, so its own id is the answer. On failure the
  // output is left untouched.
  if (process_id) *process_id = GetCurrentProcessId();
  return w->thread_id;
}

namespace {

// Serves both getter and setter: a null value only reads. Either way the value before the call is
// returned, so 0 may be a stored zero or a failure.
LONG_PTR AccessLong(HWND hwnd, int index, const LONG_PTR* value) {
  std::lock_guard<std::mutex> hold(TheKernel().mutex);
  Window* w = FindWindowLocked(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  LONG_PTR previous;
  switch (index) {
    case GWLP_USERDATA:
      previous = w->user_data;
      if (value) w->user_data = *value;
      break;
    case GWLP_ID:
      previous = w->control_id;
      if (value) w->control_id = *value;
      break;
    case GWLP_WNDPROC:
      previous = reinterpret_cast<LONG_PTR>(w->proc);
      // A zero procedure is ignored, so the window keeps one that can be called.
      if (value && *value) w->proc = reinterpret_cast<WNDPROC>(*value);
      break;
    case GWLP_HINSTANCE:
      previous = reinterpret_cast<LONG_PTR>(w->instance);
      if (value) w->instance = reinterpret_cast<HINSTANCE>(*value);
      break;
    default:
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
  }
  return previous;
}

}  // namespace

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) { return AccessLong(hwnd, index, &value); }
LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) { return AccessLong(hwnd, index, nullptr); }
