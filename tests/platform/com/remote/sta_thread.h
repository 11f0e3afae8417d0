#pragma once
// A thread in its own single-threaded apartment serving its messages, as
// the tests' "other apartment".
#include <functional>
#include <future>
#include <thread>

#include "com/apartment.h"
#include "win/windows.h"

namespace comtest {

// Serves what waits in the calling thread's queue (references other
// apartments gave back arrive as messages too).
inline void PumpMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

class StaThread {
  static constexpr UINT kRunMessage = WM_APP + 7;

 public:
  // Runs `setup` inside the new apartment, then serves messages until Stop.
  explicit StaThread(std::function<void()> setup) {
    std::promise<DWORD> started;
    auto id = started.get_future();
    thread_ = std::thread([setup = std::move(setup), &started] {
      CoInitialize(nullptr);
      setup();
      started.set_value(GetCurrentThreadId());
      MSG msg;
      while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (!msg.hwnd && msg.message == kRunMessage) {
          auto* work = reinterpret_cast<std::packaged_task<void()>*>(msg.lParam);
          (*work)();
          delete work;
          continue;
        }
        DispatchMessageW(&msg);
      }
      CoUninitialize();
    });
    id_ = id.get();
  }
  ~StaThread() { Stop(); }
  StaThread(const StaThread&) = delete;
  StaThread& operator=(const StaThread&) = delete;

  DWORD id() const { return id_; }
  // Runs `work` on the thread, from its loop, and waits until it is done.
  void Run(std::function<void()> work) { Post(std::move(work)).wait(); }
  // The same without waiting.
  std::future<void> Post(std::function<void()> work) {
    auto* task = new std::packaged_task<void()>(std::move(work));
    auto done = task->get_future();
    if (!PostThreadMessageW(id_, kRunMessage, 0, reinterpret_cast<LPARAM>(task))) {
      (*task)();  // the thread is gone: nothing to wait for
      delete task;
    }
    return done;
  }
  void Stop() {
    if (!thread_.joinable()) return;
    PostThreadMessageW(id_, WM_QUIT, 0, 0);
    thread_.join();
  }

 private:
  std::thread thread_;
  DWORD id_ = 0;
};

}  // namespace comtest
