#pragma once
// Calc's change notifications of one document, turned into SheetChange.
//
// Calc tells a changes listener about what a person does to cells: typing
// into a cell and Enter, a paste, a fill, a deletion, an undo. It does not
// tell about changes made through its API, so this server's own writes
// (the export's among them) raise nothing.
//
// The notification arrives on a thread of the UNO bridge while Calc waits for
// it; the changed ranges are read there (a call back into Calc from inside
// its notification is the one that cannot wait) and handed to the server's
// thread as a posted message, where SheetChange is fired.
#include <functional>
#include <mutex>
#include <vector>

#include <com/sun/star/util/XChangesListener.hpp>
#include <cppuhelper/implbase1.hxx>

#include "books.h"

namespace sb::sbcalc {

struct CellChange {
  std::weak_ptr<Book> book;
  sal_Int16 sheet = 0;  // index, from 0
  sal_Int32 first_column = 0, first_row = 0, last_column = 0, last_row = 0;  // from 0
  bool closed = false;  // the document went away
};

// The changes heard and not yet fired; shared by the listeners and the
// server's thread.
class ChangeInbox {
 public:
  // `wake` tells the server's thread there is news (posts it a message).
  explicit ChangeInbox(std::function<void()> wake) : wake_(std::move(wake)) {}
  void Put(std::vector<CellChange> changes);
  std::vector<CellChange> Take();

 private:
  std::function<void()> wake_;
  std::mutex mutex_;
  std::vector<CellChange> changes_;
};

class ChangeListener final : public cppu::WeakImplHelper1<css::util::XChangesListener> {
 public:
  ChangeListener(std::weak_ptr<Book> book, std::shared_ptr<ChangeInbox> inbox)
      : book_(std::move(book)), inbox_(std::move(inbox)) {}

  void SAL_CALL changesOccurred(const css::util::ChangesEvent& event) override;
  void SAL_CALL disposing(const css::lang::EventObject& source) override;

 private:
  std::weak_ptr<Book> book_;
  std::shared_ptr<ChangeInbox> inbox_;
};

// Listens to `book`'s document from now on.
void ListenTo(const BookPtr& book, const std::shared_ptr<ChangeInbox>& inbox);

}  // namespace sb::sbcalc
