/*
 * Keeps changed cells as rectangular blocks and works out a single cell's position only when it is
 * taken. m_count is the sum of the cells left in m_blocks, so both change under the same lock.
 */
#include "livelink/change_queue.h"

#include <cwchar>

HANDLE ApplyBusyEvent = nullptr;

namespace {

template <size_t N>
void CopyName(wchar_t (&target)[N], const wchar_t* source) {
  if (!source) source = L"";
  std::wcsncpy(target, source, N - 1);
  // wcsncpy writes no terminator when the source has N - 1 or more characters.
  target[N - 1] = L'\0';
}

}  // namespace

XLChangeInfo MakeChangeInfo(std::int32_t column, std::int32_t row, const wchar_t* sheetName,
                            const wchar_t* bookName) {
  XLChangeInfo info;
  info.Column = column;
  info.Row = row;
  CopyName(info.SheetName, sheetName);
  CopyName(info.BookName, bookName);
  return info;
}

void ChangeQueue::Append(const XLChangeInfo& change) { AppendBlock(change, 1, 1); }

void ChangeQueue::AppendBlock(const XLChangeInfo& first, std::int32_t columns, std::int32_t rows) {
  // TakeLast divides by the column count and needs at least one cell in every stored block.
  if (columns < 1 || rows < 1) return;
  std::lock_guard<std::mutex> guard(m_lock);
  // Widened before multiplying: 16384 columns by 1048576 rows overflow 32 bits.
  m_blocks.push_back({first, columns, std::int64_t(columns) * rows});
  m_count += std::size_t(columns) * std::size_t(rows);
}

bool ChangeQueue::IsEmpty() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_count == 0;
}

std::size_t ChangeQueue::Count() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_count;
}

std::optional<XLChangeInfo> ChangeQueue::TakeLast() {
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_blocks.empty()) return std::nullopt;
  Block& block = m_blocks.back();
  // With 3 columns and 2 rows from column 2, row 5, the first take gives index 5: row 6, column 4.
  const std::int64_t index = --block.cells;  // of the cell taken, in row order
  XLChangeInfo cell = block.first;
  cell.Row = block.first.Row + std::int32_t(index / block.columns);
  cell.Column = block.first.Column + std::int32_t(index % block.columns);
  if (block.cells == 0) m_blocks.pop_back();
  --m_count;
  return cell;
}

void ChangeQueue::Clear() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_blocks.clear();
  m_count = 0;
}

ChangeQueue& TheChangeQueue() {
  static ChangeQueue queue;
  return queue;
}
