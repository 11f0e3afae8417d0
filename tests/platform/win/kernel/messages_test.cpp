// Thread message queues: posting between threads, retrieval order and
// filters, the quit request, and MsgWaitForMultipleObjects.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "win/windows.h"

namespace {

// A thread running a GetMessageW loop that records what it receives.
struct LoopThread {
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  DWORD id = 0;
  std::vector<MSG> received;
  int quit_code = -1;
  std::thread thread;

  LoopThread() {
    thread = std::thread([this] {
      id = GetCurrentThreadId();
      MSG msg;
      PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // makes the queue
      SetEvent(ready);
      while (GetMessageW(&msg, nullptr, 0, 0) > 0) received.push_back(msg);
      quit_code = static_cast<int>(msg.wParam);
    });
    WaitForSingleObject(ready, INFINITE);
  }
  ~LoopThread() {
    if (thread.joinable()) thread.join();
    CloseHandle(ready);
  }
};

TEST(Messages, PostingNeedsTheTargetsQueue) {
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE queued = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  DWORD id = 0;
  HANDLE ids_known = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread t([&] {
    id = GetCurrentThreadId();
    SetEvent(ids_known);
    WaitForSingleObject(go, INFINITE);
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    SetEvent(queued);
    GetMessageW(&msg, nullptr, 0, 0);
  });
  WaitForSingleObject(ids_known, INFINITE);
  EXPECT_FALSE(PostThreadMessageW(id, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
  SetEvent(go);
  WaitForSingleObject(queued, INFINITE);
  EXPECT_TRUE(PostThreadMessageW(id, WM_USER, 0, 0));
  t.join();
  // The queue went with the thread.
  EXPECT_FALSE(PostThreadMessageW(id, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
  for (HANDLE h : {go, queued, ids_known}) CloseHandle(h);
}

TEST(Messages, PostedFromAnotherThreadArriveInOrder) {
  LoopThread loop;
  for (WPARAM i = 1; i <= 5; ++i) ASSERT_TRUE(PostThreadMessageW(loop.id, WM_APP + 1, i, static_cast<LPARAM>(i * 10)));
  // WM_QUIT posted as a message is an ordinary message: it ends the loop in turn.
  ASSERT_TRUE(PostThreadMessageW(loop.id, WM_QUIT, 3, 0));
  loop.thread.join();
  ASSERT_EQ(loop.received.size(), 5u);
  for (WPARAM i = 0; i < 5; ++i) {
    EXPECT_EQ(loop.received[i].message, static_cast<UINT>(WM_APP + 1));
    EXPECT_EQ(loop.received[i].wParam, i + 1);
    EXPECT_EQ(loop.received[i].lParam, static_cast<LPARAM>((i + 1) * 10));
    EXPECT_EQ(loop.received[i].hwnd, nullptr);
  }
  EXPECT_EQ(loop.quit_code, 3);
}

TEST(Messages, PostQuitMessageEndsTheLoopWithItsCode) {
  std::vector<UINT> order;
  int code = -1;
  std::thread t([&] {
    MSG msg;
    PostThreadMessageW(GetCurrentThreadId(), WM_USER, 0, 0);  // fails: no queue yet
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    PostThreadMessageW(GetCurrentThreadId(), WM_USER + 1, 0, 0);
    PostQuitMessage(42);
    PostThreadMessageW(GetCurrentThreadId(), WM_USER + 2, 0, 0);
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) order.push_back(msg.message);
    code = static_cast<int>(msg.wParam);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));  // taking WM_QUIT cleared the request
  });
  t.join();
  EXPECT_EQ(order, (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
  EXPECT_EQ(code, 42);
}

TEST(Messages, PeekNoRemoveAndRangeFilters) {
  std::thread t([] {
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    PostThreadMessageW(GetCurrentThreadId(), WM_USER + 5, 1, 0);
    PostThreadMessageW(GetCurrentThreadId(), WM_USER + 9, 2, 0);
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 5));
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_USER + 8, WM_USER + 10, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 9));
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_USER + 8, WM_USER + 10, PM_REMOVE));
    ASSERT_TRUE(PeekMessageW(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));  // thread messages only
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 5));
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_FALSE(TranslateMessage(&msg));
  });
  t.join();
}

TEST(Messages, GetMessageRefusesAForeignWindowFilter) {
  MSG msg;
  EXPECT_EQ(GetMessageW(&msg, reinterpret_cast<HWND>(0x12345678), 0, 0), -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST(MsgWait, WakesOnAPostedMessageWithAWakeMask) {
  HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  DWORD id = 0;
  DWORD result = 0;
  MSG got{};
  std::thread t([&] {
    id = GetCurrentThreadId();
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    SetEvent(ready);
    result = MsgWaitForMultipleObjects(1, &stop, FALSE, INFINITE, QS_ALLINPUT);
    PeekMessageW(&got, nullptr, 0, 0, PM_REMOVE);
  });
  WaitForSingleObject(ready, INFINITE);
  PostThreadMessageW(id, WM_APP, 5, 0);
  t.join();
  EXPECT_EQ(result, WAIT_OBJECT_0 + 1);
  EXPECT_EQ(got.message, static_cast<UINT>(WM_APP));
  CloseHandle(stop);
  CloseHandle(ready);
}

TEST(MsgWait, WithoutAWakeMaskOnlyHandlesEndTheWait) {
  HANDLE stop = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  DWORD id = 0;
  std::vector<DWORD> results;
  int messages = 0;
  std::thread t([&] {
    id = GetCurrentThreadId();
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    SetEvent(ready);
    // The polling loop of an event-sink thread: short waits, then drain.
    for (;;) {
      DWORD r = MsgWaitForMultipleObjects(1, &stop, FALSE, 3, 0);
      results.push_back(r);
      if (r == WAIT_OBJECT_0) break;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ++messages;
    }
  });
  WaitForSingleObject(ready, INFINITE);
  PostThreadMessageW(id, WM_APP, 0, 0);
  PostThreadMessageW(id, WM_APP, 0, 0);
  Sleep(20);
  SetEvent(stop);
  t.join();
  EXPECT_EQ(messages, 2);
  ASSERT_FALSE(results.empty());
  EXPECT_EQ(results.back(), WAIT_OBJECT_0);
  for (size_t i = 0; i + 1 < results.size(); ++i) EXPECT_EQ(results[i], WAIT_TIMEOUT);
  CloseHandle(stop);
  CloseHandle(ready);
}

TEST(MsgWait, ReportsOnlyInputNewSinceTheQueueWasLastRead) {
  std::thread t([] {
    MSG msg;
    PostThreadMessageW(GetCurrentThreadId(), WM_USER, 0, 0);  // no queue yet: refused
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    PostThreadMessageW(GetCurrentThreadId(), WM_USER, 0, 0);
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_POSTMESSAGE), WAIT_OBJECT_0);
    // Seen by a peek and left in the queue: no longer new.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_POSTMESSAGE), WAIT_TIMEOUT);
    // Another kind of input than the mask asks for does not wake it either.
    PostThreadMessageW(GetCurrentThreadId(), WM_USER, 0, 0);
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_TIMER), WAIT_TIMEOUT);
  });
  t.join();
}

TEST(MsgWait, AnEventStillWinsWithAWakeMask) {
  HANDLE e = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  std::thread setter([&] {
    Sleep(10);
    SetEvent(e);
  });
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &e, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0);
  setter.join();
  CloseHandle(e);
}

}  // namespace
