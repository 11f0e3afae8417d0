// Worksheet over one of Calc's sheets.
#include <new>

#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>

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

// Holds its sheet through a SheetRef, which also carries the workbook. A client may keep this
// object after the workbook is closed, so Activate and Parent look at the closed flag before going
// on.
class WorksheetObject final : public ChildObject {
 public:
  WorksheetObject(ApplicationObject* app, SheetPtr sheet) : ChildObject(app), sheet_(std::move(sheet)) {}

 protected:
  BookPtr Subject() const override { return sheet_->book; }
  // The _Worksheet id is answered with the object's own IDispatch pointer, and other ids with
  // null.
  void* Interface(REFIID riid) override {
    return riid == sb::sheet::engine::IID__Worksheet ? static_cast<IDispatch*>(this) : nullptr;
  }

  HRESULT CalcMember(DISPID id, Call& call) override {
    switch (id) {
      case dispid::kName:
        // Name is the one member here that can be written, so the put is taken out before the test
        // for a read.
        if (call.put()) return Rename(call);
        if (!call.get()) break;
        if (HRESULT hr = call.Expect(0, 0); FAILED(hr)) return hr;
        return call.ReturnText(FromOffice(Named()->getName()));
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
        // The cells that hold something, from Calc's used area (which is
        // A1 for an empty sheet, as the spreadsheet answers too).
        if (!call.get()) break;
        if (HRESULT hr = call.Expect(0, 0); FAILED(hr)) return hr;
        Reference<css::sheet::XSheetCellCursor> cursor = sheet_->sheet->createCursor();
        Reference<css::sheet::XUsedAreaCursor> used(cursor, UNO_QUERY_THROW);
        // The cursor first shrinks to the start of the used area, then grows to its end, because
        // true keeps the start selected.
        used->gotoStartOfUsedArea(false);
        used->gotoEndOfUsedArea(true);
        const table::CellRangeAddress a =
            Reference<css::sheet::XCellRangeAddressable>(cursor, UNO_QUERY_THROW)->getRangeAddress();
        // Calc counts from 0 and the range from 1, so an area from row 0, column 0 to row 4,
        // column 2 becomes {1, 1} to {5, 3}, or A1:C5.
        return call.Return(
            NewRange(app(), sheet_, {{a.StartRow + 1, a.StartColumn + 1}, {a.EndRow + 1, a.EndColumn + 1}}));
      }
      case dispid::kActivate: {
        if (!call.method()) break;
        if (HRESULT hr = call.Expect(0, 0); FAILED(hr)) return hr;
        if (sheet_->book->closed)
          return call.Refuse(L"Cannot run the Activate method of the Worksheet: its workbook is closed.");
        ActivateSheet(sheet_);
        return S_OK;
      }
      case dispid::kParent:
        if (!call.get()) break;
        if (HRESULT hr = call.Expect(0, 0); FAILED(hr)) return hr;
        if (sheet_->book->closed)
          return call.Refuse(L"Cannot get the Parent property of the Worksheet: its workbook is closed.");
        return call.Return(NewWorkbook(app(), sheet_->book));
      default:
        break;
    }
    return DISP_E_MEMBERNOTFOUND;
  }

 private:
  Reference<container::XNamed> Named() const { return Reference<container::XNamed>(sheet_->sheet, UNO_QUERY_THROW); }

  // The spreadsheet's name rules, which are stricter than Calc's own.
  HRESULT Rename(Call& call) {
    if (HRESULT hr = call.ExpectPut(); FAILED(hr)) return hr;
    std::wstring name;
    if (HRESULT hr = call.PutText(&name); FAILED(hr)) return hr;
    // The sheet's own name is left out of the names to compare with, so it cannot clash with
    // itself, for instance when only its capitals change.
    const std::wstring own = FromOffice(Named()->getName());
    std::vector<std::wstring> names;
    for (const rtl::OUString& other : sheet_->book->document->getSheets()->getElementNames())
      if (FromOffice(other) != own) names.push_back(FromOffice(other));
    // These are views into the strings of names, which must stay unchanged until the validation is
    // done.
    std::vector<std::wstring_view> others(names.begin(), names.end());
    // Checked before Calc is asked, so a refused name leaves the sheet as it was and the caller
    // gets the rule that was broken.
    if (auto s = sb::sheet::ValidateSheetName(name, others); !s)
      return call.Refuse(Refusal(L"set the Name property of the Worksheet", s));
    Named()->setName(ToOffice(name));
    return S_OK;
  }

  HRESULT GetRange(Call& call) {
    RangeRef range;
    // Arguments may be range objects as well as texts. The callback turns such an object into
    // cells through RangeOf, which is given this sheet to resolve it against.
    if (HRESULT hr = sb::sheet::engine::RangeArguments(
            call, [&](IUnknown* unknown, RangeRef* out) { return RangeOf(unknown, sheet_.get(), out); }, &range);
        FAILED(hr))
      return hr;
    return call.Return(NewRange(app(), sheet_, range));
  }

  SheetPtr sheet_;
};

}  // namespace

// A null sheet gives a null object, so the results of SheetAt and ActiveSheetOf can be passed on
// without a check.
IDispatch* NewWorksheet(ApplicationObject* app, SheetPtr sheet) {
  return sheet ? new (std::nothrow) WorksheetObject(app, std::move(sheet)) : nullptr;
}

}  // namespace sb::sbcalc
