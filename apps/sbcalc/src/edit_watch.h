#pragma once
// Whether a person holds a cell in edit mode in one of Calc's windows: the
// spreadsheet turns every automation call away meanwhile, and so does this
// server (sheetapp/serve.h's edit mode).
//
// Calc's API has no word for its edit mode. Its character dialog
// (".uno:FontDialog") is offered only while text is being edited, in a cell
// or in a note, and a document's frame tells a status listener each time
// that changes: that is the sign followed here, one listener a workbook.
#include <functional>
#include <memory>
#include <mutex>
#include <set>

#include <com/sun/star/uno/XComponentContext.hpp>

#include "books.h"

namespace sb::sbcalc {

// The workbooks in edit mode; shared by their listeners, which Calc calls on
// threads of its bridge.
class Editing {
 public:
  // `set_editing` is told when the first workbook enters edit mode and when
  // the last one leaves it.
  explicit Editing(std::function<void(bool)> set_editing) : set_editing_(std::move(set_editing)) {}
  void Set(const void* book, bool editing);

 private:
  std::function<void(bool)> set_editing_;
  std::mutex mutex_;
  std::set<const void*> editing_;
};

// Follows `book`'s edit mode from now on; nothing when its document has no
// frame that answers.
void WatchEditing(const BookPtr& book, const css::uno::Reference<css::uno::XComponentContext>& context,
                  const std::shared_ptr<Editing>& editing);

}  // namespace sb::sbcalc
