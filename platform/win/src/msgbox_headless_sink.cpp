// The headless sink: records boxes, answers from a queue or with the default.
#include <algorithm>

#include "win/msgbox_sink.h"

namespace sb::win {

// Answers boxes without a user and keeps a record of each one with the answer given. Show takes
// the next queued answer, or the default button if there is none, and the mutex guards both the
// queue and the records.
HeadlessMessageBoxSink::HeadlessMessageBoxSink(std::function<void(const MessageBoxRecord&)> on_show)
    : on_show_(std::move(on_show)) {}

int HeadlessMessageBoxSink::Show(const MessageBoxRecord& shown) {
  MessageBoxRecord box = shown;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    box.answer = DefaultButtonOf(box.type);
    if (!answers_.empty()) {
      const int queued = answers_.front();
      // Removed even if this box lacks that button, so it is not kept for a later box.
      answers_.pop_front();
      const std::vector<int> buttons = ButtonsOf(box.type);
      if (std::find(buttons.begin(), buttons.end(), queued) != buttons.end()) box.answer = queued;
    }
    boxes_.push_back(box);
  }
  // Called after the lock is released, so the callback may use Boxes or QueueAnswer.
  if (on_show_) on_show_(box);
  return box.answer;
}

void HeadlessMessageBoxSink::QueueAnswer(int id) {
  std::lock_guard<std::mutex> hold(mutex_);
  answers_.push_back(id);
}

std::vector<MessageBoxRecord> HeadlessMessageBoxSink::Boxes() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return boxes_;
}

void HeadlessMessageBoxSink::Clear() {
  std::lock_guard<std::mutex> hold(mutex_);
  boxes_.clear();
  answers_.clear();
}

}  // namespace sb::win
