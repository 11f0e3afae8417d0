/*
 * Locks each workbook a call touches and releases them all together after a quiet spell. Touch
 * locks a book, adds it to held_ and starts a thread timer; Park moves a held book's view off the
 * sheet about to be written; End undoes both. Timer ticks arrive through the thread's message
 * loop, so a burst ends by itself only while that thread dispatches messages.
 */
#include "burst.h"

#include <algorithm>

#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/document/XActionLockable.hpp>
#include <com/sun/star/document/XUndoManagerSupplier.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>

namespace sb::sbcalc {

namespace {

using namespace css;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

// A thread timer's procedure has no context of its own; the server has one
// burst, on its one thread.
Burst* ticking = nullptr;

// LetGo releases these three locks in the reverse order.
void Hold(Book& book) {
  Reference<document::XUndoManagerSupplier> undo(book.document, UNO_QUERY);
  if (undo.is()) undo->getUndoManager()->lock();
  book.model->lockControllers();
  Reference<document::XActionLockable> actions(book.document, UNO_QUERY);
  if (actions.is()) actions->addActionLock();
}

Reference<css::sheet::XSpreadsheetView> ViewOf(const Book& book) {
  return Reference<css::sheet::XSpreadsheetView>(book.model->getCurrentController(), UNO_QUERY);
}

void LetGo(Book& book) {
  // The view goes back to its sheet while the locks are still on, so the switch is part of the one
  // redraw at the end.
  if (book.parked_from.is())
    if (Reference<css::sheet::XSpreadsheetView> view = ViewOf(book); view.is()) view->setActiveSheet(book.parked_from);
  book.parked_from.clear();
  book.shown_index = -1;
  book.cannot_park = false;
  Reference<document::XActionLockable> actions(book.document, UNO_QUERY);
  if (actions.is()) actions->removeActionLock();
  book.model->unlockControllers();
  Reference<document::XUndoManagerSupplier> undo(book.document, UNO_QUERY);
  if (undo.is()) undo->getUndoManager()->unlock();
}

}  // namespace

Burst::~Burst() { End(); }

void Burst::Touch(const BookPtr& book) {
  last_call_ = std::chrono::steady_clock::now();
  // These locks nest, so a book already held must not be locked again; the call still counts as
  // activity, since the time is taken first.
  if (book->closed || std::find(held_.begin(), held_.end(), book) != held_.end()) return;
  Hold(*book);
  held_.push_back(book);
  if (!timer_) {
    ticking = this;
    timer_ = SetTimer(nullptr, 0, static_cast<UINT>(kQuiet.count()), &Burst::Tick);
  }
}

void Burst::Park(const SheetRef& sheet, sal_Int32 index) {
  Book& book = *sheet.book;
  // A view known to show some other sheet needs no move.
  if (book.cannot_park || (book.shown_index >= 0 && book.shown_index != index)) return;
  if (std::find(held_.begin(), held_.end(), sheet.book) == held_.end()) return;
  Reference<css::sheet::XSpreadsheetView> view = ViewOf(book);
  if (!view.is()) {
    book.cannot_park = true;
    return;
  }
  if (book.shown_index < 0) {
    Reference<css::sheet::XSpreadsheet> shown = view->getActiveSheet();
    if (!book.parked_from.is()) book.parked_from = shown;
    book.shown_index = Reference<css::sheet::XCellRangeAddressable>(shown, UNO_QUERY_THROW)->getRangeAddress().Sheet;
    if (book.shown_index != index) return;
  }
  Reference<container::XIndexAccess> sheets(book.document->getSheets(), UNO_QUERY_THROW);
  if (sheets->getCount() < 2) {
    book.cannot_park = true;
    return;
  }
  // Any neighbour will do: index 0 shows sheet 1, index 2 shows sheet 1. A later note for sheet 1
  // then moves the view to sheet 0.
  book.shown_index = index == 0 ? 1 : index - 1;
  view->setActiveSheet(Reference<css::sheet::XSpreadsheet>(sheets->getByIndex(book.shown_index), UNO_QUERY_THROW));
}

void Burst::End() {
  if (timer_) {
    KillTimer(nullptr, timer_);
    timer_ = 0;
    ticking = nullptr;
  }
  // held_ is emptied before the locks are released, so a later Touch holds a book afresh.
  for (const BookPtr& book : std::exchange(held_, {})) {
    if (book->closed) continue;
    try {
      LetGo(*book);
    } catch (const uno::Exception&) {
      // Closed in Calc meanwhile, or Calc is gone: nothing is held any more.
    }
  }
}

void Burst::Tick(HWND, UINT, UINT_PTR, DWORD) {
  // The timer repeats every 30 ms: a tick 10 ms after the last call does nothing, and the next, at
  // 40 ms, ends the burst.
  if (ticking && std::chrono::steady_clock::now() - ticking->last_call_ >= kQuiet) ticking->End();
}

}  // namespace sb::sbcalc
