/*
 * Turns Calc's cell-change events into CellChange records and hands them from the notifying thread
 * to the server's. ChangeListener gathers the ranges of one event and puts them into the
 * ChangeInbox together. Put stores them before it wakes the reader, who collects with Take; a
 * closing document travels the same way, as a record marked closed.
 */
#include "change_listener.h"

#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/util/XChangesNotifier.hpp>

namespace sb::sbcalc {

using namespace css;
using css::uno::Reference;
using css::uno::UNO_QUERY;

void ChangeInbox::Put(std::vector<CellChange> changes) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& c : changes) changes_.push_back(std::move(c));
  }
  // Called after the lock is released, so a wake that leads straight to Take does not block on it.
  wake_();
}

std::vector<CellChange> ChangeInbox::Take() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Two Puts before one Take come out together, and the second wake then finds an empty list.
  return std::exchange(changes_, {});
}

void ChangeListener::changesOccurred(const util::ChangesEvent& event) {
  std::vector<CellChange> heard;
  for (const util::ElementChange& change : event.Changes) {
    rtl::OUString operation;
    change.Accessor >>= operation;
    if (operation != "cell-change") continue;  // rows and columns inserted or deleted are not cell edits
    Reference<css::sheet::XCellRangeAddressable> range(change.ReplacedElement, UNO_QUERY);
    if (!range.is()) continue;
    try {
      const table::CellRangeAddress a = range->getRangeAddress();
      heard.push_back({book_, a.Sheet, a.StartColumn, a.StartRow, a.EndColumn, a.EndRow, false});
    } catch (const uno::Exception&) {
      // The range went away with its sheet: nothing to report.
    }
  }
  if (!heard.empty()) inbox_->Put(std::move(heard));
}

void ChangeListener::disposing(const lang::EventObject&) {
  CellChange gone;
  gone.book = book_;
  gone.closed = true;
  inbox_->Put({gone});
}

void ListenTo(const BookPtr& book, const std::shared_ptr<ChangeInbox>& inbox) {
  Reference<util::XChangesNotifier> notifier(book->document, UNO_QUERY);
  if (!notifier.is()) return;
  Reference<util::XChangesListener> listener(new ChangeListener(book, inbox));
  notifier->addChangesListener(listener);
  book->listener = listener;
}

}  // namespace sb::sbcalc
