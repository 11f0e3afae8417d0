// Message-only windows: creation, posting and sending across threads,
// destruction, and a sender that keeps serving calls made back to it.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "win/windows.h"

namespace {

constexpr UINT kAsk = WM_APP + 1;       // answers wParam * 2 + 1
constexpr UINT kCallBack = WM_APP + 2;  // sends kAsk to the window in lParam and adds 1000
constexpr UINT kRecord = WM_APP + 3;    // records the thread it runs on
constexpr UINT kQuitLoop = WM_APP + 4;

std::atomic<DWORD> g_record_thread{0};

LRESULT TestProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTW*>(lparam);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
      return TRUE;
    }
    case WM_CREATE:
      return GetWindowLongPtrW(hwnd, GWLP_USERDATA) == -7 ? -1 : 0;  // -7 asks to fail creation
    case kAsk:
      return static_cast<LRESULT>(wparam * 2 + 1);
    case kCallBack:
      return SendMessageW(reinterpret_cast<HWND>(lparam), kAsk, wparam, 0) + 1000;
    case kRecord:
      g_record_thread = GetCurrentThreadId();
      return 0;
    case kQuitLoop:
      PostQuitMessage(0);
      return 0;
    case WM_TIMER:
      g_record_thread = static_cast<DWORD>(wparam);  // the timer's id
      return 0;
    case WM_DESTROY: {
      LONG_PTR data = GetWindowLongPtrW(hwnd, GWLP_USERDATA);
      if (data != 0 && data != -7) *reinterpret_cast<std::atomic<bool>*>(data) = true;
      return 0;
    }
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

void RegisterTestClass() {
  static const bool once = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = TestProc;
    wc.lpszClassName = L"SbTestWindow";
    return RegisterClassW(&wc) != 0;
  }();
  ASSERT_TRUE(once);
}

HWND MakeWindow(LPVOID param = nullptr) {
  return CreateWindowExW(0, L"sbtestwindow", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, param);
}

// A thread that owns one hidden window and runs a message loop until kQuitLoop.
struct WindowThread {
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HWND hwnd = nullptr;
  DWORD id = 0;
  std::thread thread;
  explicit WindowThread(bool run_loop = true) {
    RegisterTestClass();
    thread = std::thread([this, run_loop] {
      id = GetCurrentThreadId();
      hwnd = MakeWindow();
      SetEvent(ready);
      if (!run_loop) return;
      MSG msg;
      while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
      DestroyWindow(hwnd);
    });
    WaitForSingleObject(ready, INFINITE);
  }
  ~WindowThread() {
    if (thread.joinable()) thread.join();
    CloseHandle(ready);
  }
};

TEST(Windows, ClassRegistrationAndCreationRules) {
  RegisterTestClass();
  WNDCLASSW wc{};
  wc.lpfnWndProc = TestProc;
  wc.lpszClassName = L"SBTESTWINDOW";  // class names ignore case
  EXPECT_EQ(RegisterClassW(&wc), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));

  EXPECT_EQ(CreateWindowExW(0, L"NoSuchClass", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST));
  EXPECT_EQ(MakeWindow(reinterpret_cast<LPVOID>(-7)), nullptr);  // WM_CREATE answered -1

  HWND hwnd = MakeWindow();
  ASSERT_NE(hwnd, nullptr);
  DWORD pid = 0;
  EXPECT_EQ(GetWindowThreadProcessId(hwnd, &pid), GetCurrentThreadId());
  EXPECT_EQ(pid, GetCurrentProcessId());
  EXPECT_EQ(SendMessageW(hwnd, kAsk, 20, 0), 41);  // same thread: a direct call
  EXPECT_EQ(UnregisterClassW(L"SbTestWindow", nullptr), FALSE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
  EXPECT_TRUE(DestroyWindow(hwnd));
}

TEST(Windows, PostedMessagesRunOnTheWindowsThread) {
  WindowThread owner;
  g_record_thread = 0;
  ASSERT_TRUE(PostMessageW(owner.hwnd, kRecord, 0, 0));
  ASSERT_TRUE(PostMessageW(owner.hwnd, kQuitLoop, 0, 0));
  owner.thread.join();
  EXPECT_EQ(g_record_thread.load(), owner.id);
  EXPECT_NE(owner.id, GetCurrentThreadId());
  EXPECT_FALSE(IsWindow(owner.hwnd));
  EXPECT_FALSE(PostMessageW(owner.hwnd, kRecord, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST(Windows, SendAcrossThreadsWaitsForTheAnswer) {
  WindowThread owner;
  EXPECT_EQ(SendMessageW(owner.hwnd, kAsk, 5, 0), 11);
  g_record_thread = 0;
  SendMessageW(owner.hwnd, kRecord, 0, 0);
  EXPECT_EQ(g_record_thread.load(), owner.id);  // ran there, and was done when Send returned
  PostMessageW(owner.hwnd, kQuitLoop, 0, 0);
}

TEST(Windows, SenderServesCallsSentBackToItWhileWaiting) {
  RegisterTestClass();
  WindowThread owner;
  HWND mine = MakeWindow();
  ASSERT_NE(mine, nullptr);
  // owner's procedure sends kAsk back to this thread's window before it
  // answers; this thread is inside SendMessageW meanwhile and must serve it.
  EXPECT_EQ(SendMessageW(owner.hwnd, kCallBack, 4, reinterpret_cast<LPARAM>(mine)), 1009);
  PostMessageW(owner.hwnd, kQuitLoop, 0, 0);
  owner.thread.join();
  DestroyWindow(mine);
}

TEST(Windows, SendingToAThreadThatEndsAnswersZero) {
  WindowThread owner(false);  // the thread ends without reading its queue
  owner.thread.join();
  EXPECT_EQ(SendMessageW(owner.hwnd, kAsk, 5, 0), 0);  // its windows went with it
  EXPECT_FALSE(IsWindow(owner.hwnd));
}

TEST(Windows, DestroySendsDestroyAndOnlyTheOwnerMayDestroy) {
  RegisterTestClass();
  std::atomic<bool> destroyed{false};
  WindowThread owner;
  EXPECT_FALSE(DestroyWindow(owner.hwnd));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  PostMessageW(owner.hwnd, kQuitLoop, 0, 0);
  owner.thread.join();

  HWND hwnd = MakeWindow(&destroyed);
  ASSERT_NE(hwnd, nullptr);
  PostMessageW(hwnd, kAsk, 0, 0);
  EXPECT_TRUE(DestroyWindow(hwnd));
  EXPECT_TRUE(destroyed.load());
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));  // still queued, for a window now gone
  EXPECT_EQ(DispatchMessageW(&msg), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_EQ(SendMessageW(hwnd, kAsk, 1, 0), 0);
}

TEST(Windows, AWindowTimerWithoutProcedureReachesTheWindowAndDiesWithIt) {
  RegisterTestClass();
  HWND hwnd = MakeWindow();
  ASSERT_NE(hwnd, nullptr);
  g_record_thread = 0;
  ASSERT_NE(SetTimer(hwnd, 77, 10, nullptr), 0u);
  MSG msg;
  ASSERT_EQ(GetMessageW(&msg, hwnd, 0, 0), TRUE);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
  EXPECT_EQ(msg.hwnd, hwnd);
  DispatchMessageW(&msg);
  EXPECT_EQ(g_record_thread.load(), 77u);
  EXPECT_TRUE(DestroyWindow(hwnd));
  EXPECT_FALSE(KillTimer(hwnd, 77));  // went with the window
  Sleep(20);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

}  // namespace
