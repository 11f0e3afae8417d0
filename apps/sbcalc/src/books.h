#pragma once
// The workbooks: the spreadsheet documents open in Calc, in the order this
// server first saw them, each under the name the spreadsheet gives a
// workbook (the file's name, or "Book1", "Book2", ... for a new one).
// Documents a person opens or closes in Calc's window are followed: the list
// is brought up to date from Calc's desktop whenever it is read.
//
// A workbook made here gets three sheets, "Sheet1" to "Sheet3", as the
// spreadsheet's new workbooks have.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/util/XNumberFormats.hpp>

#include "office.h"

namespace sb::sbcalc {

class ChangeListener;

struct Book {
  css::uno::Reference<css::sheet::XSpreadsheetDocument> document;
  css::uno::Reference<css::frame::XModel> model;
  std::wstring name;
  bool closed = false;
  css::uno::Reference<css::uno::XInterface> listener;  // the ChangeListener
  // While a burst holds the workbook (burst.h): the active sheet, shown
  // again when the burst ends; the index of the sheet the view shows (-1:
  // not known); whether the view cannot be moved off a sheet.
  css::uno::Reference<css::sheet::XSpreadsheet> parked_from;
  sal_Int32 shown_index = -1;
  bool cannot_park = false;
  // Number formats: the key of a format code, the type of a key.
  std::map<std::wstring, sal_Int32> format_keys;
  std::map<sal_Int32, sal_Int16> format_types;
  css::uno::Reference<css::util::XNumberFormats> formats;
};

using BookPtr = std::shared_ptr<Book>;

class Books {
 public:
  // `listen` attaches the change listener to a document newly in the list.
  Books(Office& office, std::function<void(const BookPtr&)> listen);

  // The open workbooks, brought up to date.
  const std::vector<BookPtr>& List();
  // By name, ignoring case; null when none is open under it.
  BookPtr Find(std::wstring_view name);
  BookPtr Active();
  void Activate(const BookPtr& book);

  BookPtr Add();
  // Opens a file (its own name becomes the workbook's); throws the office's
  // exception when it cannot.
  BookPtr Load(const std::wstring& path);
  void Close(const BookPtr& book);
  // A document closed in Calc (its listener heard it go).
  void Forget(const css::uno::Reference<css::uno::XInterface>& document);

  bool visible() const { return visible_; }
  void SetVisible(bool visible);
  bool interactive() const { return interactive_; }
  void SetInteractive(bool interactive);

 private:
  BookPtr Adopt(const css::uno::Reference<css::sheet::XSpreadsheetDocument>& document, std::wstring name);
  void Show(const BookPtr& book);

  Office& office_;
  std::function<void(const BookPtr&)> listen_;
  std::vector<BookPtr> books_;
  BookPtr active_;
  int next_number_ = 1;
  bool visible_ = false;
  bool interactive_ = true;
};

}  // namespace sb::sbcalc
