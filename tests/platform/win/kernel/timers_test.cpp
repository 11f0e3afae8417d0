// Thread timers: fire on the setting thread through dispatch, coalesce,
// stop when killed.
#include <gtest/gtest.h>

#include <time.h>

#include <atomic>
#include <thread>

#include "win/windows.h"

namespace {

// Drives timers that belong to a thread rather than a window: a test arms them with
// SetTimer(nullptr, ...), lets WM_TIMER come up in that thread's queue and, where it wants the
// procedure run, hands the message to DispatchMessageW. CountingProc leaves its count, thread and
// timer id in the three atomics. The tests that check the count set g_fired to 0 first, and the
// timers are killed at the end, since several tests share the main thread and would otherwise find
// an older timer's message in its queue.
std::atomic<int> g_fired{0};
std::atomic<DWORD> g_fired_on{0};
std::atomic<UINT_PTR> g_fired_id{0};

void CountingProc(HWND hwnd, UINT message, UINT_PTR id, DWORD tick) {
  EXPECT_EQ(hwnd, nullptr);
  EXPECT_EQ(message, static_cast<UINT>(WM_TIMER));
  EXPECT_NE(tick, 0u);
  g_fired_on = GetCurrentThreadId();
  g_fired_id = id;
  ++g_fired;
}

TEST(Timers, FireOnTheSettingThreadThroughDispatch) {
  g_fired = 0;
  UINT_PTR timer_id = 0;
  DWORD setter = 0;
  std::thread t([&] {
    setter = GetCurrentThreadId();
    timer_id = SetTimer(nullptr, 0, 10, CountingProc);
    ASSERT_NE(timer_id, 0u);
    MSG msg;
    // The count is tested before GetMessageW, so the loop ends after the third call instead of
    // blocking for a fourth message.
    while (g_fired < 3 && GetMessageW(&msg, nullptr, 0, 0) > 0) {
      EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
      EXPECT_EQ(msg.wParam, timer_id);
      EXPECT_EQ(msg.lParam, reinterpret_cast<LPARAM>(&CountingProc));
      DispatchMessageW(&msg);
    }
    EXPECT_TRUE(KillTimer(nullptr, timer_id));
  });
  // setter and timer_id are plain variables written by the thread; only after the join may they be
  // read here.
  t.join();
  EXPECT_EQ(g_fired.load(), 3);
  EXPECT_EQ(g_fired_on.load(), setter);
  EXPECT_EQ(g_fired_id.load(), timer_id);
}

TEST(Timers, AnotherThreadsLoopNeverSeesTheTimer) {
  g_fired = 0;
  UINT_PTR id = SetTimer(nullptr, 0, 10, CountingProc);  // this thread's timer
  std::thread other([] {
    MSG msg;
    // 60 ms of another thread reading its own queue: nothing arrives.
    DWORD end = GetTickCount() + 60;
    while (GetTickCount() < end) {
      EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
      Sleep(5);
    }
    EXPECT_FALSE(KillTimer(nullptr, 0));
  });
  other.join();
  // Six 10 ms periods have passed, yet the procedure runs only when the owning thread dispatches,
  // which it has not done.
  EXPECT_EQ(g_fired.load(), 0);
  // Not read meanwhile: one WM_TIMER waits, not a pile of them.
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
  DispatchMessageW(&msg);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(g_fired.load(), 1);
  EXPECT_TRUE(KillTimer(nullptr, id));
}

TEST(Timers, KilledTimerStopsAndItsPendingMessageIsNotDispatched) {
  g_fired = 0;
  UINT_PTR id = SetTimer(nullptr, 0, 10, CountingProc);
  Sleep(20);
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  ASSERT_TRUE(KillTimer(nullptr, id));
  DispatchMessageW(&msg);  // taken before the kill, dispatched after: not called
  EXPECT_EQ(g_fired.load(), 0);
  Sleep(20);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_FALSE(KillTimer(nullptr, id));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(Timers, MsgWaitWakesForADueTimerAndIdsAreDistinct) {
  g_fired = 0;
  UINT_PTR a = SetTimer(nullptr, 0, 20, CountingProc);
  // Far too long to come due here, so the message taken below can only be a's.
  UINT_PTR b = SetTimer(nullptr, 0, 100000, CountingProc);
  EXPECT_NE(a, b);
  EXPECT_EQ(SetTimer(nullptr, a, 15, CountingProc), a);  // an existing id is replaced, not duplicated
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_TIMER), WAIT_OBJECT_0);
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_EQ(msg.wParam, a);
  DispatchMessageW(&msg);
  EXPECT_EQ(g_fired.load(), 1);
  KillTimer(nullptr, a);
  KillTimer(nullptr, b);
}

// CPU time of the calling thread, so both samples must be taken on the thread being measured; 1 s
// and 500,000,000 ns give 1500.0.
double ThreadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

TEST(Timers, ADueTimerOutsideTheFilterDoesNotMakeGetMessageSpin) {
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  DWORD id = 0;
  double cpu_ms = 0;
  UINT got = 0;
  std::thread t([&] {
    id = GetCurrentThreadId();
    UINT_PTR timer = SetTimer(nullptr, 0, 10, CountingProc);
    Sleep(20);  // the timer is due now
    SetEvent(ready);
    MSG msg;
    const double before = ThreadCpuMs();
    GetMessageW(&msg, nullptr, WM_APP, WM_APP);  // waits for WM_APP only
    cpu_ms = ThreadCpuMs() - before;
    got = msg.message;
    KillTimer(nullptr, timer);
  });
  // id is stored before the event is set, so it can be read once this wait returns.
  WaitForSingleObject(ready, INFINITE);
  Sleep(200);
  PostThreadMessageW(id, WM_APP, 0, 0);
  t.join();
  CloseHandle(ready);
  EXPECT_EQ(got, static_cast<UINT>(WM_APP));
  EXPECT_LT(cpu_ms, 100.0);  // blocked, not busy: a spin would burn the whole 200 ms
}

}  // namespace
