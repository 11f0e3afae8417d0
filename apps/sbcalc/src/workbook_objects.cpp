// Workbooks, Workbook and Worksheets over Calc's documents and sheets.
#include <new>

#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>

#include "application_object.h"
#include "sheet/engine/ids.h"
#include "sheet/model/sheet_name.h"
#include "uno_text.h"

namespace sb::sbcalc {

namespace {

using namespace css;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
namespace dispid = sb::sheet::engine::dispid;

// The same sheets that getSheets gives, asked for access by position. The query throws if that
// interface is missing, so callers need no null check.
Reference<container::XIndexAccess> SheetsOf(const BookPtr& book) {
  return Reference<container::XIndexAccess>(book->document->getSheets(), UNO_QUERY_THROW);
}

// Null when the document has no current controller or its controller is no spreadsheet view; both
// callers test for that.
Reference<css::sheet::XSpreadsheetView> ViewOf(const BookPtr& book) {
  return Reference<css::sheet::XSpreadsheetView>(book->model->getCurrentController(), UNO_QUERY);
}

// Holds no list of its own: each call asks the application for its current books, so counts and
// positions can change between calls.
class WorkbooksObject final : public ChildObject {
 public:
  explicit WorkbooksObject(ApplicationObject* app) : ChildObject(app) {}

 protected:
  HRESULT CalcMember(DISPID id, Call& call) override {
    switch (id) {
      case dispid::kCount:
        if (!call.get()) break;
        if (HRESULT hr = call.Expect(0, 0); FAILED(hr)) return hr;
        return call.ReturnLong(static_cast<long>(books().List().size()));
      case dispid::kItem: {
        if (!call.get()) break;
        if (HRESULT hr = call.Expect(1, 1); FAILED(hr)) return hr;
        // One copy of the list serves both the lookup and the final access, so the index found
        // cannot point into a list that has changed meanwhile.
        const std::vector<BookPtr> list = books().List();
        HRESULT answer = S_OK;
        long i = sb::sheet::engine::CollectionIndex(
            call, static_cast<long>(list.size()),
            [&](std::wstring_view name) {
              // The callback answers a position counted from 0, or -1 when no workbook has the
              // name. Names are compared by the rule used for sheet names.
              for (std::size_t k = 0; k < list.size(); ++k)
                if (sb::sheet::SameSheetName(list[k]->name, name)) return static_cast<long>(k);
              return -1L;
            },
            &answer);
        // A negative index means that no item was found, and the reason is already in the answer.
        if (i < 0) return answer;
        return call.Return(NewWorkbook(app(), list[static_cast<std::size_t>(i)]));
      }
      case dispid::kAdd: {
        if (!call.method()) break;
        if (HRESULT hr = call.Expect(0, 1); FAILED(hr)) return hr;
        // Expect lets one argument through so that a template gets this explanation and not a bare
        // error about the count.
        if (call.Arg(0))
          return call.Refuse(L"Cannot run the Add method of Workbooks: workbook templates are not supported.");
        return call.Return(NewWorkbook(app(), books().Add()));
      }
      default:
        break;
    }
    return DISP_E_MEMBERNOTFOUND;
  }
};

// The object may be held by a client after its workbook is closed. The shared record stays alive
// through book_, and its closed flag is what Activate checks.
class WorkbookObject final : public ChildObject {
 public:
  WorkbookObject(ApplicationObject* app, BookPtr book) : ChildObject(app), book_(std::move(book)) {}

 protected:
  BookPtr Subject() const override { return book_; }
  // A client asking for the _Workbook interface gets the object's IDispatch pointer; for any other
  // id this answers null.
  void* Interface(REFIID riid) override {
    return riid == sb::sheet::engine::IID__Workbook ? static_cast<IDispatch*>(this) : nullptr;
  }

  HRESULT CalcMember(DISPID id, Call& call) override {
    switch (id) {
      case dispid::kName:
        if (!call.get()) break;
        if (HRESULT hr = call.Expect(0, 0); FAILED(hr)) return hr;
        return call.ReturnText(book_->name);
      case dispid::kWorksheets:
        if (!call.get()) break;
        if (HRESULT hr = call.Expect(0, 0); FAILED(hr)) return hr;
        return call.Return(NewWorksheets(app(), book_));
      case dispid::kActiveSheet: {
        if (!call.get()) break;
        if (HRESULT hr = call.Expect(0, 0); FAILED(hr)) return hr;
        SheetPtr sheet = ActiveSheetOf(book_);
        // ActiveSheetOf can find no sheet, and the property then returns a null object instead of
        // failing.
        return call.Return(sheet ? NewWorksheet(app(), sheet) : nullptr);
      }
      case dispid::kActivate:
        if (!call.method()) break;
        if (HRESULT hr = call.Expect(0, 0); FAILED(hr)) return hr;
        if (book_->closed) return call.Refuse(L"Cannot run the Activate method of the Workbook: the workbook is closed.");
        books().Activate(book_);
        return S_OK;
      default:
        break;
    }
    return DISP_E_MEMBERNOTFOUND;
  }

 private:
  BookPtr book_;
};

class WorksheetsObject final : public ChildObject {
 public:
  WorksheetsObject(ApplicationObject* app, BookPtr book) : ChildObject(app), book_(std::move(book)) {}

 protected:
  BookPtr Subject() const override { return book_; }
  HRESULT CalcMember(DISPID id, Call& call) override {
    switch (id) {
      case dispid::kCount:
        if (!call.get()) break;
        if (HRESULT hr = call.Expect(0, 0); FAILED(hr)) return hr;
        return call.ReturnLong(SheetsOf(book_)->getCount());
      case dispid::kItem: {
        if (!call.get()) break;
        if (HRESULT hr = call.Expect(1, 1); FAILED(hr)) return hr;
        Reference<container::XIndexAccess> sheets = SheetsOf(book_);
        HRESULT answer = S_OK;
        // Accepts a position or a name, as Workbooks does, and hands back an index from 0 that
        // SheetAt can use directly.
        long i = sb::sheet::engine::CollectionIndex(
            call, sheets->getCount(),
            [&](std::wstring_view name) {
              const uno::Sequence<rtl::OUString> names = book_->document->getSheets()->getElementNames();
              for (sal_Int32 k = 0; k < names.getLength(); ++k)
                if (sb::sheet::SameSheetName(FromOffice(names[k]), name)) return static_cast<long>(k);
              return -1L;
            },
            &answer);
        if (i < 0) return answer;
        return call.Return(NewWorksheet(app(), SheetAt(book_, static_cast<sal_Int32>(i))));
      }
      case dispid::kAdd: {
        if (!call.method()) break;
        // Before, After, Count, Type: only the form with all of them left out is offered.
        if (HRESULT hr = call.Expect(0, 4); FAILED(hr)) return hr;
        // Up to four arguments pass the count check so that whichever one is present is refused
        // with a sentence.
        for (unsigned i = 0; i < 4; ++i)
          if (call.Arg(i))
            return call.Refuse(
                L"Cannot run the Add method of Worksheets: only Add with every argument left out is supported.");
        return Add(call);
      }
      default:
        break;
    }
    return DISP_E_MEMBERNOTFOUND;
  }

 private:
  // Before the active sheet, under the first free name "Sheet<n>" from the
  // count of sheets on, and made the active one, as the spreadsheet adds.
  HRESULT Add(Call& call) {
    Reference<container::XIndexAccess> sheets = SheetsOf(book_);
    const uno::Sequence<rtl::OUString> names = book_->document->getSheets()->getElementNames();
    std::wstring name;
    // Starts one above the count and climbs past names in use. With Sheet1, Sheet2 and Sheet4 the
    // count is 3, so Sheet4 is tried first, found taken, and Sheet5 is used.
    for (long n = sheets->getCount() + 1;; ++n) {
      name = L"Sheet" + std::to_wstring(n);
      bool taken = false;
      for (const auto& other : names) taken = taken || sb::sheet::SameSheetName(FromOffice(other), name);
      if (!taken) break;
    }
    // Inserting at the active sheet's own index puts the new sheet in front of it and moves it one
    // to the right. Without an active sheet the new one goes first.
    sal_Int16 position = 0;
    if (SheetPtr active = ActiveSheetOf(book_))
      position = Reference<css::sheet::XCellRangeAddressable>(active->sheet, UNO_QUERY_THROW)->getRangeAddress().Sheet;
    book_->document->getSheets()->insertNewByName(ToOffice(name), position);
    book_->shown_index = -1;  // the sheets after it moved on
    // Looked up only after the insertion, when this position belongs to the new sheet; before it,
    // the same index meant the active one.
    SheetPtr added = SheetAt(book_, position);
    ActivateSheet(added);
    return call.Return(NewWorksheet(app(), added));
  }

  BookPtr book_;
};

}  // namespace

// An index out of range gives null. Every call makes a new SheetRef, so two references to one
// sheet are different pointers and must not be compared as such.
SheetPtr SheetAt(const BookPtr& book, sal_Int32 index) {
  Reference<container::XIndexAccess> sheets = SheetsOf(book);
  if (index < 0 || index >= sheets->getCount()) return nullptr;
  auto ref = std::make_shared<SheetRef>();
  ref->book = book;
  ref->sheet.set(sheets->getByIndex(index), UNO_QUERY_THROW);
  return ref;
}

// While parked_from is set, it and not the view says which sheet is active. Without a spreadsheet
// view the first sheet stands in.
SheetPtr ActiveSheetOf(const BookPtr& book) {
  Reference<css::sheet::XSpreadsheetView> view = ViewOf(book);
  if (!view.is()) return SheetAt(book, 0);
  Reference<css::sheet::XSpreadsheet> active = book->parked_from.is() ? book->parked_from : view->getActiveSheet();
  if (!active.is()) return nullptr;
  auto ref = std::make_shared<SheetRef>();
  ref->book = book;
  ref->sheet = active;
  return ref;
}

// The counterpart of ActiveSheetOf: while parked_from is set, only that record changes and the
// view is left alone, so the next ActiveSheetOf answers the sheet chosen here. With neither a
// record nor a view, nothing happens.
void ActivateSheet(const SheetPtr& sheet) {
  if (sheet->book->parked_from.is()) {
    sheet->book->parked_from = sheet->sheet;
    return;
  }
  if (Reference<css::sheet::XSpreadsheetView> view = ViewOf(sheet->book); view.is()) view->setActiveSheet(sheet->sheet);
}

IDispatch* NewWorkbooks(ApplicationObject* app) { return new (std::nothrow) WorkbooksObject(app); }
// A null book gives a null object, and so does running out of memory, so callers cannot tell the
// two apart from the result.
IDispatch* NewWorkbook(ApplicationObject* app, BookPtr book) {
  return book ? new (std::nothrow) WorkbookObject(app, std::move(book)) : nullptr;
}
IDispatch* NewWorksheets(ApplicationObject* app, BookPtr book) {
  return new (std::nothrow) WorksheetsObject(app, std::move(book));
}

}  // namespace sb::sbcalc
