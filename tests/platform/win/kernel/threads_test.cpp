// Threads: exit codes, waiting on thread handles, suspended start, ids.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "win/windows.h"

namespace {

// Checks thread handles, exit codes and ids with a few small thread procedures. Events decide when
// a thread may go on, so a test can look at it while it is surely blocked and again after it has
// ended. Results come back through the exit code, an event or g_seen_id, and are read after a wait
// has shown that the thread got that far.
DWORD ReturnParameter(LPVOID p) { return static_cast<DWORD>(reinterpret_cast<UINT_PTR>(p)); }

// Stays blocked until the test sets the event passed as p. The result 7 cannot be confused with
// STILL_ACTIVE.
DWORD WaitForGo(LPVOID p) {
  WaitForSingleObject(static_cast<HANDLE>(p), INFINITE);
  return 7;
}

// Atomic because the new thread writes it while the test may read it; 0 means that no thread has
// run yet.
std::atomic<DWORD> g_seen_id{0};
DWORD RecordId(LPVOID) {
  g_seen_id = GetCurrentThreadId();
  return 0;
}

DWORD Throws(LPVOID) { throw std::runtime_error("thread procedure defect"); }

TEST(Threads, ExitCodeIsStillActiveThenTheReturnValue) {
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE t = CreateThread(nullptr, 0, WaitForGo, go, 0, nullptr);
  ASSERT_NE(t, nullptr);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(t, 10), WAIT_TIMEOUT);
  SetEvent(go);
  EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_OBJECT_0);  // an ended thread stays signalled
  ASSERT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, 7u);
  CloseHandle(t);
  CloseHandle(go);
}

TEST(Threads, SuspendedThreadRunsOnlyAfterResume) {
  // The variable outlives a test, so an id left from an earlier run would break the check for 0
  // below.
  g_seen_id = 0;
  DWORD id = 0;
  HANDLE t = CreateThread(nullptr, 0, RecordId, nullptr, CREATE_SUSPENDED, &id);
  ASSERT_NE(t, nullptr);
  EXPECT_NE(id, 0u);
  EXPECT_NE(id, GetCurrentThreadId());
  EXPECT_EQ(GetThreadId(t), id);
  EXPECT_EQ(WaitForSingleObject(t, 30), WAIT_TIMEOUT);
  EXPECT_EQ(g_seen_id.load(), 0u);
  // The result is the suspend count before the call: 1 for a thread created suspended, 0 below for
  // one that is no longer suspended.
  EXPECT_EQ(ResumeThread(t), 1u);
  EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(g_seen_id.load(), id);
  EXPECT_EQ(ResumeThread(t), 0u);
  CloseHandle(t);
}

TEST(Threads, ManyThreadsWaitedTogether) {
  HANDLE threads[8];
  for (UINT_PTR i = 0; i < 8; ++i)
    threads[i] = CreateThread(nullptr, 0, ReturnParameter, reinterpret_cast<LPVOID>(i + 100), 0, nullptr);
  // TRUE waits for all eight, so each exit code is final when the loop reads it.
  EXPECT_EQ(WaitForMultipleObjects(8, threads, TRUE, INFINITE), WAIT_OBJECT_0);
  for (DWORD i = 0; i < 8; ++i) {
    DWORD code = 0;
    GetExitCodeThread(threads[i], &code);
    // Thread i returns i + 100, so a mixed-up handle would show as a wrong code.
    EXPECT_EQ(code, 100 + i);
    CloseHandle(threads[i]);
  }
}

TEST(Threads, ClosingTheHandleLeavesTheThreadRunning) {
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // Lives on this test's stack; the wait for done keeps it alive until the thread has read it for
  // the last time.
  struct Args {
    HANDLE go, done;
  } args{go, done};
  HANDLE t = CreateThread(
      nullptr, 0,
      [](LPVOID p) -> DWORD {
        auto* a = static_cast<Args*>(p);
        WaitForSingleObject(a->go, INFINITE);
        SetEvent(a->done);
        return 0;
      },
      &args, 0, nullptr);
  ASSERT_TRUE(CloseHandle(t));
  SetEvent(go);
  EXPECT_EQ(WaitForSingleObject(done, INFINITE), WAIT_OBJECT_0);
  CloseHandle(go);
  CloseHandle(done);
}

TEST(Threads, AnEscapingExceptionEndsOnlyThatThread) {
  HANDLE t = CreateThread(nullptr, 0, Throws, nullptr, 0, nullptr);
  ASSERT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeThread(t, &code);
  // The code by which Windows programs report a C++ exception; the test process itself must
  // survive the throw.
  EXPECT_EQ(code, 0xE06D7363u);
  CloseHandle(t);
}

TEST(Threads, BadHandles) {
  DWORD code;
  EXPECT_FALSE(GetExitCodeThread(nullptr, &code));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  HANDLE e = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // The handle is valid but of the wrong kind, so the call has to check the type and not only
  // whether the handle exists.
  EXPECT_EQ(ResumeThread(e), static_cast<DWORD>(-1));  // an event is not a thread
  CloseHandle(e);
}

}  // namespace
