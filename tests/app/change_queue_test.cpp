// The change queue between the event sink's thread and the main thread.
#include <gtest/gtest.h>

#include <thread>

#include "livelink/change_queue.h"

TEST(ChangeQueue, AppendsFromAnotherThreadWhileTheMainThreadTakes) {
  ChangeQueue q;
  constexpr int kRecords = 2000;
  std::thread sink([&] {
    for (int i = 0; i < kRecords; ++i) q.Append(MakeChangeInfo(i, i, L"Sheet1", L"Book1"));
  });
  int taken = 0;
  while (taken < kRecords) {
    if (auto r = q.TakeLast()) {
      EXPECT_EQ(r->Column, r->Row);
      ++taken;
    } else if (q.IsEmpty()) {
      std::this_thread::yield();
    }
  }
  sink.join();
  EXPECT_TRUE(q.IsEmpty());
}
