/*
 * Reports edit mode from the enabled state of Calc's font dialog command. WatchEditing puts an
 * EditListener on the command in the document's frame, and each status goes to Editing::Set under
 * the book's address. Editing keeps the set of books being edited and calls back only when that
 * set stops or starts being empty.
 */
#include "edit_watch.h"

#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDispatchProvider.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XStatusListener.hpp>
#include <com/sun/star/util/URLTransformer.hpp>
#include <cppuhelper/implbase1.hxx>

namespace sb::sbcalc {

namespace {

using namespace css;
using css::uno::Reference;
using css::uno::UNO_QUERY;

class EditListener final : public cppu::WeakImplHelper1<frame::XStatusListener> {
 public:
  EditListener(const void* book, std::shared_ptr<Editing> editing) : book_(book), editing_(std::move(editing)) {}

  void SAL_CALL statusChanged(const frame::FeatureStateEvent& event) override { editing_->Set(book_, event.IsEnabled); }
  // The window went away, in edit mode or not.
  void SAL_CALL disposing(const lang::EventObject&) override { editing_->Set(book_, false); }

 private:
  const void* book_;  // only compared, never followed
  std::shared_ptr<Editing> editing_;
};

}  // namespace

void Editing::Set(const void* book, bool editing) {
  std::lock_guard<std::mutex> lock(mutex_);
  const bool before = !editing_.empty();
  if (editing)
    editing_.insert(book);
  else
    editing_.erase(book);
  // With two books in edit mode, one leaving tells nothing. The callback runs under the lock,
  // which keeps the reports in order across threads; it must not call Set, which would lock the
  // same mutex again.
  if (before != !editing_.empty() && set_editing_) set_editing_(!editing_.empty());
}

void WatchEditing(const BookPtr& book, const Reference<uno::XComponentContext>& context,
                  const std::shared_ptr<Editing>& editing) {
  Reference<frame::XController> controller = book->model->getCurrentController();
  Reference<frame::XFrame> frame = controller.is() ? controller->getFrame() : nullptr;
  Reference<frame::XDispatchProvider> provider(frame, UNO_QUERY);
  if (!provider.is()) return;
  util::URL url;
  url.Complete = ".uno:FontDialog";
  // Fills in the URL's separate parts from Complete, which the dispatch lookup goes by.
  util::URLTransformer::create(context)->parseStrict(url);
  Reference<frame::XDispatch> dispatch = provider->queryDispatch(url, "", 0);
  if (!dispatch.is()) return;
  // The dispatch keeps its listener for as long as the window lives.
  dispatch->addStatusListener(new EditListener(book.get(), editing), url);
}

}  // namespace sb::sbcalc
