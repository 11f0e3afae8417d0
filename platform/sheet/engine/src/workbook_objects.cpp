// Workbooks, Workbook and Worksheets.
#include <new>

#include "objects.h"

namespace sb::sheet::engine {

namespace {

// Exposes the open workbooks, a single workbook and its sheets as automation objects over the
// shared model. A call arrives in Member with a dispatch id, has its call kind and argument count
// checked, then reads or changes the model and answers with a number, a text or a newly made
// wrapper. Control runs downwards: the workbook collection hands out workbook objects, which hand
// out sheet collections, which hand out worksheet objects. Wrappers cache nothing but a shared
// pointer to their workbook, so counts and names are read afresh on every call.
class WorkbooksObject final : public ChildObject {
 public:
  explicit WorkbooksObject(ApplicationObject* app) : ChildObject(app) {}

 protected:
  HRESULT Member(DISPID id, Call& call) override {
    auto& m = model();
    switch (id) {
      case dispid::kCount:
        if (!call.get()) break;
        if (HRESULT hr = call.Expect(0, 0); FAILED(hr)) return hr;
        return call.ReturnLong(static_cast<long>(m.WorkbookCount()));
      case dispid::kItem: {
        if (!call.get()) break;
        if (HRESULT hr = call.Expect(1, 1); FAILED(hr)) return hr;
        HRESULT answer = S_OK;
        long i = CollectionIndex(
            call, static_cast<long>(m.WorkbookCount()),
            [&](std::wstring_view name) {
              // The model finds a workbook by name but the index helper wants a position, so the
              // pointer is searched for in the open list. With Book1 and Book2 open, "book2" gives
              // 1; an unknown name leaves book null, skips the loop and gives -1.
              Workbook* book = m.FindWorkbook(name);
              for (std::size_t k = 0; book && k < m.WorkbookCount(); ++k)
                if (m.WorkbookAt(k) == book) return static_cast<long>(k);
              return -1L;
            },
            &answer);
        // A negative index means nothing was selected, and answer then holds the result to pass
        // back. This must precede the cast to size_t, which would turn -1 into a huge index.
        if (i < 0) return answer;
        return call.Return(NewWorkbook(app(), m.WorkbookPtr(static_cast<std::size_t>(i))));
      }
      case dispid::kAdd: {
        if (!call.method()) break;
        if (HRESULT hr = call.Expect(0, 1); FAILED(hr)) return hr;
        if (call.Arg(0))
          return call.Refuse(L"Cannot run the Add method of Workbooks: workbook templates are not supported.");
        Workbook* book = m.AddWorkbook();
        // AddWorkbook gives a raw pointer, while the wrapper needs shared ownership, so the owning
        // pointer is looked up in the model first.
        return call.Return(NewWorkbook(app(), SharedBook(m, book)));
      }
      default:
        break;
    }
    // Reached for unknown ids and also for known ids called the wrong way, such as a put on Count,
    // because those cases break out of the switch.
    return DISP_E_MEMBERNOTFOUND;
  }
};

class WorkbookObject final : public ChildObject {
 public:
  WorkbookObject(ApplicationObject* app, std::shared_ptr<Workbook> book) : ChildObject(app), book_(std::move(book)) {}

 protected:
  void* Interface(REFIID riid) override { return riid == IID__Workbook ? static_cast<IDispatch*>(this) : nullptr; }

  HRESULT Member(DISPID id, Call& call) override {
    switch (id) {
      case dispid::kName:
        if (!call.get()) break;
        if (HRESULT hr = call.Expect(0, 0); FAILED(hr)) return hr;
        return call.ReturnText(book_->name());
      case dispid::kWorksheets:
        if (!call.get()) break;
        if (HRESULT hr = call.Expect(0, 0); FAILED(hr)) return hr;
        return call.Return(NewWorksheets(app(), book_));
      case dispid::kActiveSheet: {
        if (!call.get()) break;
        if (HRESULT hr = call.Expect(0, 0); FAILED(hr)) return hr;
        auto sheet = book_->SharedSheet(book_->ActiveSheet());
        return call.Return(sheet ? NewWorksheet(app(), sheet) : nullptr);
      }
      case dispid::kActivate:
        if (!call.method()) break;
        if (HRESULT hr = call.Expect(0, 0); FAILED(hr)) return hr;
        // The wrapper can outlive the workbook's time in the application. Comparing with the
        // current model catches a workbook that is no longer open, whose application() is null.
        if (book_->application() != &model())
          return call.Refuse(L"Cannot run the Activate method of the Workbook: the workbook is closed.");
        book_->Activate();
        return S_OK;
      default:
        break;
    }
    return DISP_E_MEMBERNOTFOUND;
  }

 private:
  // Shared ownership keeps Name and Worksheets answering after the workbook is closed; NewWorkbook
  // ensures it is never null at construction.
  std::shared_ptr<Workbook> book_;
};

class WorksheetsObject final : public ChildObject {
 public:
  WorksheetsObject(ApplicationObject* app, std::shared_ptr<Workbook> book)
      : ChildObject(app), book_(std::move(book)) {}

 protected:
  HRESULT Member(DISPID id, Call& call) override {
    switch (id) {
      case dispid::kCount:
        if (!call.get()) break;
        if (HRESULT hr = call.Expect(0, 0); FAILED(hr)) return hr;
        return call.ReturnLong(static_cast<long>(book_->SheetCount()));
      case dispid::kItem: {
        if (!call.get()) break;
        if (HRESULT hr = call.Expect(1, 1); FAILED(hr)) return hr;
        HRESULT answer = S_OK;
        long i = CollectionIndex(
            call, static_cast<long>(book_->SheetCount()),
            [&](std::wstring_view name) { return static_cast<long>(book_->IndexOf(book_->FindSheet(name))); }, &answer);
        if (i < 0) return answer;
        return call.Return(NewWorksheet(app(), book_->SheetPtr(static_cast<std::size_t>(i))));
      }
      case dispid::kAdd: {
        if (!call.method()) break;
        // Before, After, Count, Type: only the form with all of them left out is offered.
        if (HRESULT hr = call.Expect(0, 4); FAILED(hr)) return hr;
        // The count check admits up to four arguments, so each position is tested for a value
        // actually given.
        for (unsigned i = 0; i < 4; ++i)
          if (call.Arg(i))
            return call.Refuse(
                L"Cannot run the Add method of Worksheets: only Add with every argument left out is supported.");
        // The new sheet goes before the active one, not at the end, so it is found again by
        // pointer. In a fresh workbook with Sheet1 active, Sheet4 lands at index 0.
        Worksheet* sheet = book_->AddSheet();
        return call.Return(NewWorksheet(app(), book_->SharedSheet(sheet)));
      }
      default:
        break;
    }
    return DISP_E_MEMBERNOTFOUND;
  }

 private:
  std::shared_ptr<Workbook> book_;
};

}  // namespace

IDispatch* NewWorkbooks(ApplicationObject* app) { return new (std::nothrow) WorkbooksObject(app); }
IDispatch* NewWorkbook(ApplicationObject* app, std::shared_ptr<Workbook> book) {
  return book ? new (std::nothrow) WorkbookObject(app, std::move(book)) : nullptr;
}
// The book must not be null: unlike NewWorkbook there is no check here, and Member dereferences it
// directly.
IDispatch* NewWorksheets(ApplicationObject* app, std::shared_ptr<Workbook> book) {
  return new (std::nothrow) WorksheetsObject(app, std::move(book));
}

}  // namespace sb::sheet::engine
