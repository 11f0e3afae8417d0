// Worksheet.
#include <new>

#include <optional>

#include "objects.h"

namespace sb::sheet::engine {

namespace {

// Exposes one worksheet as an automation object: its name, its ranges, its activation and its way
// back to the workbook. Member picks the operation by dispatch id, and the range properties all
// end in NewRange with the same shared sheet and a different rectangle. The sheet can outlive its
// workbook, so the operations that need the workbook check for it first.
class WorksheetObject final : public ChildObject {
 public:
  WorksheetObject(ApplicationObject* app, std::shared_ptr<Worksheet> sheet)
      : ChildObject(app), sheet_(std::move(sheet)) {}

 protected:
  void* Interface(REFIID riid) override { return riid == IID__Worksheet ? static_cast<IDispatch*>(this) : nullptr; }

  HRESULT Member(DISPID id, Call& call) override {
    switch (id) {
      case dispid::kName:
        // Name is the one member here that can be written, so the put is handled before the get
        // test, which would otherwise reject it.
        if (call.put()) {
          if (HRESULT hr = call.ExpectPut(); FAILED(hr)) return hr;
          std::wstring name;
          if (HRESULT hr = call.PutText(&name); FAILED(hr)) return hr;
          // Rename applies the sheet-name rules, including uniqueness within the workbook; its
          // refusal reason is passed on to the caller.
          if (Status s = sheet_->Rename(name); !s)
            return call.Refuse(Refusal(L"set the Name property of the Worksheet", s));
          return S_OK;
        }
        if (!call.get()) break;
        if (HRESULT hr = call.Expect(0, 0); FAILED(hr)) return hr;
        return call.ReturnText(sheet_->name());
      case dispid::kCells:
      case dispid::kColumns:
        // Both stand for every cell of the sheet; they differ only in how
        // the spreadsheet counts their items, which nobody here asks.
        if (!call.get()) break;
        if (HRESULT hr = call.Expect(0, 0); FAILED(hr)) return hr;
        return call.Return(NewRange(app(), sheet_, RangeRef::WholeSheet()));
      case dispid::kRange:
        if (!call.get()) break;
        return GetRange(call);
      case dispid::kUsedRange: {
        // The cells that hold something (a value, a comment, bold); A1 for
        // an empty sheet, as the spreadsheet answers.
        if (!call.get()) break;
        if (HRESULT hr = call.Expect(0, 0); FAILED(hr)) return hr;
        const std::optional<RangeRef> used = sheet_->UsedRange();
        return call.Return(NewRange(app(), sheet_, used ? *used : RangeRef::Cell({1, 1})));
      }
      case dispid::kActivate:
        if (!call.method()) break;
        if (HRESULT hr = call.Expect(0, 0); FAILED(hr)) return hr;
        // The null test must come first, since parent() is null once the workbook is closed and
        // the second test dereferences it.
        if (!sheet_->parent() || sheet_->parent()->application() != &model())
          return call.Refuse(L"Cannot run the Activate method of the Worksheet: its workbook is closed.");
        sheet_->Activate();
        return S_OK;
      case dispid::kParent: {
        if (!call.get()) break;
        if (HRESULT hr = call.Expect(0, 0); FAILED(hr)) return hr;
        // The sheet holds only a raw pointer to its workbook, so an owning one is fetched from the
        // model before a wrapper is made.
        auto book = SharedBook(model(), sheet_->parent());
        if (!book) return call.Refuse(L"Cannot get the Parent property of the Worksheet: its workbook is closed.");
        return call.Return(NewWorkbook(app(), book));
      }
      default:
        break;
    }
    return DISP_E_MEMBERNOTFOUND;
  }

 private:
  HRESULT GetRange(Call& call) {
    RangeRef range;
    // The lambda resolves arguments that are objects rather than addresses, and passes this sheet
    // so that they are judged against it.
    if (HRESULT hr = RangeArguments(
            call, [&](IUnknown* unknown, RangeRef* out) { return RangeOf(unknown, sheet_.get(), out); }, &range);
        FAILED(hr))
      return hr;
    return call.Return(NewRange(app(), sheet_, range));
  }

  // Keeps the sheet alive for as long as a script holds this object, though not its workbook.
  std::shared_ptr<Worksheet> sheet_;
};

}  // namespace

// Gives null for a null sheet or when memory runs out, so Member can rely on sheet_ being set.
IDispatch* NewWorksheet(ApplicationObject* app, std::shared_ptr<Worksheet> sheet) {
  return sheet ? new (std::nothrow) WorksheetObject(app, std::move(sheet)) : nullptr;
}

}  // namespace sb::sheet::engine
