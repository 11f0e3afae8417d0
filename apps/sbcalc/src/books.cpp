/*
 * Keeps the server's list of workbooks in step with the documents on Calc's desktop, and creates,
 * loads, activates, shows and closes them. List does the reconciling: it drops what is gone and
 * adopts what is new, and Find, Active and the two window setters read the workbooks through it.
 * Adopt is the one way into the list, so created, loaded and discovered documents are all set up
 * and listened to alike. The closed flag sits in the shared Book, so other holders of a BookPtr
 * learn of the closing too.
 */
#include "books.h"

#include <filesystem>

#include <com/sun/star/awt/XTopWindow.hpp>
#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XTitle.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>
#include <osl/file.hxx>

#include "base/text.h"
#include "sheet/model/sheet_name.h"
#include "uno_text.h"

namespace sb::sbcalc {

namespace {

using namespace css;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

uno::Sequence<beans::PropertyValue> LoadArguments(bool hidden) {
  uno::Sequence<beans::PropertyValue> args(1);
  args.getArray()[0].Name = "Hidden";
  args.getArray()[0].Value <<= hidden;
  return args;
}

// A document may have no controller or its controller no frame; the result is then an empty
// reference, which callers must test before use.
Reference<awt::XWindow> WindowOf(const Reference<frame::XModel>& model) {
  Reference<frame::XController> controller = model->getCurrentController();
  if (!controller.is()) return {};
  Reference<frame::XFrame> frame = controller->getFrame();
  return frame.is() ? frame->getContainerWindow() : Reference<awt::XWindow>();
}

// The name a document goes by: its file's name, else its window title.
std::wstring DocumentName(const Reference<frame::XModel>& model) {
  // A document saved as /home/a/Plan.ods is named "Plan.ods", extension included. An unsaved one
  // has an empty URL and takes its title, or "Book" if it offers none.
  const rtl::OUString url = model->getURL();
  if (!url.isEmpty()) {
    rtl::OUString path;
    if (osl::FileBase::getSystemPathFromFileURL(url, path) == osl::FileBase::E_None)
      return sb::FromUtf8(std::filesystem::path(sb::ToUtf8(FromOffice(path))).filename().string());
  }
  Reference<frame::XTitle> title(model, UNO_QUERY);
  return title.is() ? FromOffice(title->getTitle()) : std::wstring(L"Book");
}

}  // namespace

Books::Books(Office& office, std::function<void(const BookPtr&)> listen)
    : office_(office), listen_(std::move(listen)), visible_(false) {}

// The book is filled in and listed before listen_ runs, so the callback receives a complete Book.
// A document without a model or number formats throws before anything is added.
BookPtr Books::Adopt(const Reference<css::sheet::XSpreadsheetDocument>& document, std::wstring name) {
  auto book = std::make_shared<Book>();
  book->document = document;
  book->model.set(document, UNO_QUERY_THROW);
  book->name = std::move(name);
  Reference<util::XNumberFormatsSupplier> supplier(document, UNO_QUERY_THROW);
  book->formats = supplier->getNumberFormats();
  books_.push_back(book);
  if (listen_) listen_(book);
  return book;
}

// Returns the live member, not a copy: a later List, Adopt or Close can change the vector under a
// caller still iterating over it.
const std::vector<BookPtr>& Books::List() {
  std::erase_if(books_, [](const BookPtr& b) { return b->closed; });
  Reference<container::XEnumeration> all = office_.desktop()->getComponents()->createEnumeration();
  std::vector<Reference<css::sheet::XSpreadsheetDocument>> seen;
  while (all->hasMoreElements()) {
    Reference<css::sheet::XSpreadsheetDocument> document(all->nextElement(), UNO_QUERY);
    if (document.is()) seen.push_back(document);
  }
  // Gone without a word (the listener's news is still on its way).
  std::erase_if(books_, [&](const BookPtr& b) {
    for (const auto& d : seen)
      if (d == b->document) return false;
    // Set as well as erased, because a burst, the inbox or active_ may still refer to this Book.
    b->closed = true;
    return true;
  });
  // New documents go to the end, so workbooks already known keep their positions.
  for (const auto& d : seen) {
    bool known = false;
    for (const BookPtr& b : books_) known = known || b->document == d;
    if (!known) {
      Reference<frame::XModel> model(d, UNO_QUERY_THROW);
      Adopt(d, DocumentName(model));
    }
  }
  return books_;
}

BookPtr Books::Find(std::wstring_view name) {
  for (const BookPtr& b : List())
    if (sb::sheet::SameSheetName(b->name, name)) return b;
  return nullptr;
}

BookPtr Books::Active() {
  const auto& list = List();
  if (list.empty()) return nullptr;
  // In a window a person chooses the active document with a click.
  if (!office_.headless() && visible_) {
    Reference<css::sheet::XSpreadsheetDocument> current(office_.desktop()->getCurrentComponent(), UNO_QUERY);
    for (const BookPtr& b : list)
      if (current.is() && b->document == current) return active_ = b;
  }
  if (active_ && !active_->closed) return active_;
  // With no usable choice remembered, the workbook last added to the list becomes the active one
  // and stays so for later calls.
  return active_ = list.back();
}

void Books::Activate(const BookPtr& book) {
  active_ = book;
  Reference<frame::XController> controller = book->model->getCurrentController();
  if (controller.is() && controller->getFrame().is()) controller->getFrame()->activate();
  // While the workbooks are hidden, activation changes only the remembered choice and the frame's
  // state; no window is raised.
  if (visible_) {
    Reference<awt::XTopWindow> top(WindowOf(book->model), UNO_QUERY);
    if (top.is()) top->toFront();
  }
}

BookPtr Books::Add() {
  // Named by the next number no open workbook goes by (a Calc found
  // running may hold workbooks of an earlier server).
  std::wstring name;
  // The counter moves on with each try and is not wound back: with Book1 and Book2 open and
  // next_number_ at 1, the name becomes Book3 and next_number_ is left at 4.
  do name = L"Book" + std::to_wstring(next_number_++);
  while (Find(name));
  Reference<frame::XComponentLoader> loader(office_.desktop(), UNO_QUERY_THROW);
  Reference<css::sheet::XSpreadsheetDocument> document(
      loader->loadComponentFromURL("private:factory/scalc", "_blank", 0, LoadArguments(!visible_)), UNO_QUERY_THROW);
  Reference<container::XIndexAccess> sheets(document->getSheets(), UNO_QUERY_THROW);
  Reference<container::XNamed>(sheets->getByIndex(0), UNO_QUERY_THROW)->setName("Sheet1");
  document->getSheets()->insertNewByName("Sheet2", 1);
  document->getSheets()->insertNewByName("Sheet3", 2);
  Reference<css::sheet::XSpreadsheetView> view(
      Reference<frame::XModel>(document, UNO_QUERY_THROW)->getCurrentController(), UNO_QUERY);
  // The view is set to the first sheet explicitly, so the new workbook starts on Sheet1 whatever
  // the insertions did to it. A document without a spreadsheet view skips this.
  if (view.is()) view->setActiveSheet(Reference<css::sheet::XSpreadsheet>(sheets->getByIndex(0), UNO_QUERY_THROW));
  // Known before the desktop is read again, under the name given here.
  BookPtr book = Adopt(document, name);
  // Its window goes by the workbook's name too.
  Reference<frame::XTitle> title(document, UNO_QUERY);
  if (title.is()) title->setTitle(ToOffice(book->name));
  Activate(book);
  return book;
}

BookPtr Books::Load(const std::wstring& path) {
  rtl::OUString url;
  if (osl::FileBase::getFileURLFromSystemPath(ToOffice(path), url) != osl::FileBase::E_None)
    throw lang::IllegalArgumentException("not a file path", {}, 0);
  Reference<frame::XComponentLoader> loader(office_.desktop(), UNO_QUERY_THROW);
  // A plain query, so that both a failed load that returns null and a document of another kind
  // give an empty reference and reach the throw below.
  Reference<css::sheet::XSpreadsheetDocument> document(
      loader->loadComponentFromURL(url, "_blank", 0, LoadArguments(!visible_)), UNO_QUERY);
  if (!document.is()) throw lang::IllegalArgumentException("the file is no workbook", {}, 0);
  // Checked before Adopt, which does not look for duplicates itself; a second entry would put a
  // second listener on the same document.
  for (const BookPtr& b : books_)
    if (b->document == document) {  // open already: the office hands out the same document
      Activate(b);
      return b;
    }
  BookPtr book = Adopt(document, DocumentName(Reference<frame::XModel>(document, UNO_QUERY_THROW)));
  Activate(book);
  return book;
}

void Books::Close(const BookPtr& book) {
  // Marked before Calc is asked to close, so code that checks the flag during the close already
  // treats the workbook as gone.
  book->closed = true;
  Reference<util::XCloseable> closeable(book->document, UNO_QUERY);
  if (closeable.is()) closeable->close(true);
  std::erase_if(books_, [](const BookPtr& b) { return b->closed; });
  if (active_ == book) active_ = nullptr;
}

void Books::Forget(const Reference<uno::XInterface>& document) {
  // Both sides are compared as XInterface, the interface that defines a UNO object's identity. The
  // book is only flagged here; the next List removes it.
  for (const BookPtr& b : books_)
    if (Reference<uno::XInterface>(b->document, UNO_QUERY) == document) b->closed = true;
}

void Books::Show(const BookPtr& book) {
  Reference<awt::XWindow> window = WindowOf(book->model);
  if (window.is()) window->setVisible(visible_);
}

void Books::SetVisible(bool visible) {
  // Stored first because Show reads visible_; later loads take their Hidden argument from it as
  // well.
  visible_ = visible;
  for (const BookPtr& b : List()) Show(b);
}

void Books::SetInteractive(bool interactive) {
  interactive_ = interactive;
  for (const BookPtr& b : List()) {
    Reference<awt::XWindow> window = WindowOf(b->model);
    if (window.is()) window->setEnable(interactive);
  }
}

}  // namespace sb::sbcalc
