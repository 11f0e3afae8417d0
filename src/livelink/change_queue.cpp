/*
 * Builds fixed-size change records and holds them in one mutex-guarded stack shared by the thread
 * that reports changes and the thread that applies them. Each record carries its own copy of the
 * names, so the caller's strings need not outlive the call.
 */
#include "livelink/change_queue.h"

#include <cwchar>

HANDLE ApplyBusyEvent = nullptr;

namespace {

template <size_t N>
void CopyName(wchar_t (&target)[N], const wchar_t* source) {
  if (!source) source = L"";
  // wcsncpy writes no terminator when the source has 259 characters or more, so the last of the
  // 260 slots is set separately.
  std::wcsncpy(target, source, N - 1);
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

void ChangeQueue::Append(const XLChangeInfo& change) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_records.push_back(change);
}

bool ChangeQueue::IsEmpty() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_records.empty();
}

std::size_t ChangeQueue::Count() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_records.size();
}

std::optional<XLChangeInfo> ChangeQueue::TakeLast() {
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_records.empty()) return std::nullopt;
  XLChangeInfo last = m_records.back();
  m_records.pop_back();
  return last;
}

void ChangeQueue::Clear() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_records.clear();
}

ChangeQueue& TheChangeQueue() {
  // Concurrent first calls still construct one queue, as the language guarantees for a local
  // static.
  static ChangeQueue queue;
  return queue;
}
