// The change queue between the event sink's thread and the main thread, and
// the cells of a changed range.
#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "base/text.h"
#include "livelink/change_queue.h"
#include "livelink/range_address.h"

// Exercises the change queue as a last-in, first-out store shared by two threads, and the two
// range functions that turn an address into blocks and cut a block down to the part worth
// importing. Each queue test builds its own queue, so nothing carries over between them. Blocks
// are compared as column, row, columns and rows, in that order.
TEST(ChangeQueue, AppendsFromAnotherThreadWhileTheMainThreadTakes) {
  ChangeQueue q;
  constexpr int kRecords = 2000;
  std::thread sink([&] {
    for (int i = 0; i < kRecords; ++i) q.Append(MakeChangeInfo(i, i, L"Sheet1", L"Book1"));
  });
  int taken = 0;
  while (taken < kRecords) {
    // The loop ends on the number taken, not on the first empty take, since the main thread can
    // overtake the sink.
    if (auto r = q.TakeLast()) {
      // A record carries i in both fields, so one put together from two appends would show two
      // different numbers.
      EXPECT_EQ(r->Column, r->Row);
      ++taken;
    } else if (q.IsEmpty()) {
      std::this_thread::yield();
    }
  }
  sink.join();
  EXPECT_TRUE(q.IsEmpty());
}

TEST(ChangeQueue, ABlockIsOneRecordPerCellTheLastCellFirst) {
  ChangeQueue q;
  q.Append(MakeChangeInfo(9, 9, L"Sheet1", L"Book1"));
  q.AppendBlock(MakeChangeInfo(2, 5, L"Sheet1", L"Book1"), 2, 3);  // B5:C7
  q.AppendBlock(MakeChangeInfo(1, 1, L"Sheet1", L"Book1"), 0, 3);  // no cells: nothing
  // One record for 9,9 plus 2 columns times 3 rows makes 7.
  EXPECT_EQ(q.Count(), 7u);
  std::vector<std::pair<int, int>> taken;  // column, row
  while (auto r = q.TakeLast()) taken.emplace_back(r->Column, r->Row);
  const std::vector<std::pair<int, int>> want = {{3, 7}, {2, 7}, {3, 6}, {2, 6}, {3, 5}, {2, 5}, {9, 9}};
  EXPECT_EQ(taken, want);
  // A whole column is one entry, however many cells it has.
  q.AppendBlock(MakeChangeInfo(4, 1, L"Sheet1", L"Book1"), 1, 1048576);
  EXPECT_EQ(q.Count(), 1048576u);
  EXPECT_EQ(q.TakeLast()->Row, 1048576);
  q.Clear();
  EXPECT_TRUE(q.IsEmpty());
}

TEST(RangeAddress, TheBlocksOfAnAddress) {
  struct Case {
    const wchar_t* address;
    std::vector<std::vector<LONG>> blocks;  // column, row, columns, rows
  };
  // The corners of C9:a1 are put in order and letter case is ignored: columns 1 to 3 and rows 1 to
  // 9 give 1, 1, 3, 9. Row 0, a half address, a column paired with a row, and XFE, one past the
  // last column 16384, give no block.
  const Case cases[] = {
      {L"$B$2", {{2, 2, 1, 1}}},
      {L"$B$2:$C$1001", {{2, 2, 2, 1000}}},
      {L"C9:a1", {{1, 1, 3, 9}}},
      {L"$A$1,$AA$3:$AB$4", {{1, 1, 1, 1}, {27, 3, 2, 2}}},
      {L"$D:$D", {{4, 1, 1, 1048576}}},
      {L"$3:$4", {{1, 3, 16384, 2}}},
      {L"$D", {}},
      {L"$D:$4", {}},
      {L"", {}},
      {L"$B$0", {}},
      {L"$B$2:", {}},
      {L"$XFE$1", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::vector<LONG>> got;
    for (const CellBlock& b : BlocksOfAddress(c.address)) got.push_back({b.column, b.row, b.columns, b.rows});
    EXPECT_EQ(got, c.blocks) << sb::ToUtf8(c.address);
  }
}

TEST(RangeAddress, OnlyTheUsedRowsAndTheColumnsTheImportReadsAreReachable) {
  struct Case {
    CellBlock block, used;
    std::optional<std::vector<LONG>> reachable;  // column, row, columns, rows
  };
  // Rows are cut to the used range, columns only to 255: the whole sheet with rows 3 to 12 and 11
  // columns in use still gives 255 columns.
  const Case cases[] = {
      {{4, 1, 1, 1048576}, {1, 1, 11, 600}, std::vector<LONG>{4, 1, 1, 600}},        // a whole column
      {{1, 1, 16384, 1048576}, {1, 3, 11, 10}, std::vector<LONG>{1, 3, 255, 10}},    // the whole sheet
      {{2, 2, 2, 2}, {1, 1, 11, 600}, std::vector<LONG>{2, 2, 2, 2}},                // a paste inside
      {{2, 700, 2, 5}, {1, 1, 11, 600}, std::nullopt},                               // below every row used
      {{300, 2, 2, 2}, {1, 1, 400, 600}, std::nullopt},                              // past column 255
  };
  for (const Case& c : cases) {
    std::optional<CellBlock> got = Reachable(c.block, c.used);
    ASSERT_EQ(got.has_value(), c.reachable.has_value()) << c.block.column << "," << c.block.row;
    if (got) {
      EXPECT_EQ((std::vector<LONG>{got->column, got->row, got->columns, got->rows}), *c.reachable);
    }
  }
}
