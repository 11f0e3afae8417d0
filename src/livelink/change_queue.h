#pragma once
// The cells the spreadsheet reported as changed, on their way from the event
// sink's thread to the host's main thread.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "win/windows.h"

// One changed cell (for a block of cells: its first cell). The cell's value is
// not carried: it is read back when the change is applied.
struct XLChangeInfo {
  std::int32_t Column = 0;     // from 1
  std::int32_t Row = 0;        // from 1
  wchar_t SheetName[260] = {};  // zero-terminated; longer names are cut
  wchar_t BookName[260] = {};
};

// Fills a record; names longer than 259 characters are cut to fit.
XLChangeInfo MakeChangeInfo(std::int32_t column, std::int32_t row, const wchar_t* sheetName,
                            const wchar_t* bookName);

// Appended at the tail by the sink thread, taken off at the tail by the main
// thread, so the latest change is applied first. Every operation holds one
// mutex for its whole length: an append never meets a half-done test or
// removal. The lock is never held while a change is applied or the
// spreadsheet is called -- callers get a copy and the lock is already free.
class ChangeQueue {
 public:
  void Append(const XLChangeInfo& change);
  // A changed block of cells: one record per cell, row by row from `first`
  // (its first cell), the last cell at the tail. Held as one entry however
  // many cells it has, so a change of whole columns costs no memory.
  void AppendBlock(const XLChangeInfo& first, std::int32_t columns, std::int32_t rows);
  bool IsEmpty() const;
  std::size_t Count() const;
  // The tail record, removed; nothing when the queue is empty.
  std::optional<XLChangeInfo> TakeLast();
  // Discards every record (the module's unload).
  void Clear();

 private:
  struct Block {
    XLChangeInfo first;
    std::int32_t columns = 1;
    std::int64_t cells = 1;  // still queued, the first `cells` of the block in row order
  };
  mutable std::mutex m_lock;
  std::vector<Block> m_blocks;
  std::size_t m_count = 0;
};

// The module's one queue, from load to unload.
ChangeQueue& TheChangeQueue();

// Manual-reset event, signalled exactly while a drain of the queue runs.
// Created non-signalled by the application's init, closed at its unload;
// null outside that time.
extern HANDLE ApplyBusyEvent;
