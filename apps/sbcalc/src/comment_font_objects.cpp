// Comment (a cell's note in Calc) and Font.
#include <new>
#include <optional>

#include <com/sun/star/awt/FontWeight.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XSheetAnnotation.hpp>
#include <com/sun/star/sheet/XSheetAnnotationAnchor.hpp>
#include <com/sun/star/text/XSimpleText.hpp>

#include "application_object.h"
#include "sheet/engine/ids.h"
#include "sheet/model/comment.h"
#include "uno_text.h"

namespace sb::sbcalc {

namespace {

using namespace css;
using css::uno::Reference;
using css::uno::UNO_QUERY_THROW;
namespace dispid = sb::sheet::engine::dispid;

// Keeps the sheet and the cell, not the note, and looks the note up at each call, so the text is
// the one Calc has at that moment.
class CommentObject final : public ChildObject {
 public:
  CommentObject(ApplicationObject* app, SheetPtr sheet, CellRef cell)
      : ChildObject(app), sheet_(std::move(sheet)), cell_(cell) {}

 protected:
  BookPtr Subject() const override { return sheet_->book; }
  // Text(Text, Start, Overwrite): all left out reads the text (comment.h
  // has the editing rules); the result is the comment's text afterwards.
  HRESULT CalcMember(DISPID id, Call& call) override {
    if (id != dispid::kText || !call.method()) return DISP_E_MEMBERNOTFOUND;
    sb::sheet::engine::CommentTextArguments args;
    if (HRESULT hr = sb::sheet::engine::ReadCommentTextArguments(call, &args); FAILED(hr)) return hr;
    // CellRef counts from 1 and Calc from 0: A1 is column 1, row 1 here and position (0, 0) there.
    Reference<css::sheet::XSheetAnnotationAnchor> anchor(
        sheet_->sheet->getCellByPosition(cell_.column - 1, cell_.row - 1), UNO_QUERY_THROW);
    Reference<text::XSimpleText> note(anchor->getAnnotation(), UNO_QUERY_THROW);
    const std::wstring existing = FromOffice(note->getString());
    auto result = sb::sheet::ApplyCommentText(existing, args.text, args.start, args.overwrite);
    // A refusal returns before anything is written, so the note keeps its text.
    if (!result) return call.Refuse(Refusal(L"run the Text method of the Comment", result.status()));
    // A call that only reads, or changes nothing, makes no write to Calc.
    if (*result != existing) note->setString(ToOffice(*result));
    return call.ReturnText(*result);
  }

 private:
  SheetPtr sheet_;
  CellRef cell_;
};

// Bold can be set but not read: a get of it, like any other member, is answered as not found.
class FontObject final : public ChildObject {
 public:
  FontObject(ApplicationObject* app, SheetPtr sheet, const RangeRef& range)
      : ChildObject(app), sheet_(std::move(sheet)), range_(range) {}

 protected:
  BookPtr Subject() const override { return sheet_->book; }
  HRESULT CalcMember(DISPID id, Call& call) override {
    if (id != dispid::kBold || !call.put()) return DISP_E_MEMBERNOTFOUND;
    if (HRESULT hr = call.ExpectPut(); FAILED(hr)) return hr;
    bool bold = false;
    if (HRESULT hr = call.PutBool(&bold); FAILED(hr)) return hr;
    // Calc throws for a position outside the sheet, so the range's end is cut to the sheet's last
    // column and row. On a sheet whose EndColumn is 1023, a range up to column 16384 gives
    // min(16383, 1023) = 1023. The start is not cut: a range that begins beyond the sheet still
    // throws.
    const table::CellRangeAddress all =
        Reference<css::sheet::XCellRangeAddressable>(sheet_->sheet, UNO_QUERY_THROW)->getRangeAddress();
    Reference<beans::XPropertySet> cells(
        sheet_->sheet->getCellRangeByPosition(range_.first.column - 1, range_.first.row - 1,
                                              std::min(range_.last.column - 1, all.EndColumn),
                                              std::min(range_.last.row - 1, all.EndRow)),
        UNO_QUERY_THROW);
    // One call sets the weight for the whole range, whatever its size.
    cells->setPropertyValue("CharWeight", uno::Any(bold ? awt::FontWeight::BOLD : awt::FontWeight::NORMAL));
    return S_OK;
  }

 private:
  SheetPtr sheet_;
  RangeRef range_;
};

}  // namespace

// Gives null when memory runs out, as NewFont does, so the caller has to check.
IDispatch* NewComment(ApplicationObject* app, SheetPtr sheet, CellRef cell) {
  return new (std::nothrow) CommentObject(app, std::move(sheet), cell);
}

IDispatch* NewFont(ApplicationObject* app, SheetPtr sheet, const RangeRef& range) {
  return new (std::nothrow) FontObject(app, std::move(sheet), range);
}

}  // namespace sb::sbcalc
