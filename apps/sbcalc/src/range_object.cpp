// Range: one cell or a rectangle of cells of one of Calc's sheets.
#include <algorithm>
#include <new>
#include <set>

#include <com/sun/star/awt/FontWeight.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/sheet/CellFlags.hpp>
#include <com/sun/star/sheet/XCellAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangesQuery.hpp>
#include <com/sun/star/sheet/XSheetAnnotation.hpp>
#include <com/sun/star/sheet/XSheetAnnotationAnchor.hpp>
#include <com/sun/star/text/XSimpleText.hpp>
#include <com/sun/star/sheet/XSheetAnnotationsSupplier.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/sheet/XSheetOperation.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>

#include "application_object.h"
#include "cell_io.h"
#include "sheet/engine/cell_variant.h"
#include "sheet/engine/ids.h"
#include "uno_text.h"

namespace sb::sbcalc {

namespace {

using namespace css;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using sb::sheet::CellInput;
using sb::sheet::CellValue;
using sb::sheet::kMaxColumns;
using sb::sheet::kMaxRows;
using sb::sheet::Worksheet;
namespace dispid = sb::sheet::engine::dispid;

// The cast comes before the multiplication, so the product is worked out in 64 bits and the size
// checks below compare a true count even for a range of whole rows or columns.
std::int64_t CellCount(const RangeRef& r) { return static_cast<std::int64_t>(r.rows()) * r.columns(); }

// True for a range of whole columns: it covers each row from 1 to kMaxRows, whatever columns it
// has. AllColumns is the mirror case, whole rows. The whole sheet satisfies both, so the order in
// which a caller tests them matters.
bool AllRows(const RangeRef& r) { return r.first.row == 1 && r.last.row == kMaxRows; }
bool AllColumns(const RangeRef& r) { return r.first.column == 1 && r.last.column == kMaxColumns; }

void KnowLimits(SheetRef& s) {
  // A negative last_column marks limits not read yet, so Calc is asked once per SheetRef. Both
  // limits are zero-based, as Calc counts, while RangeRef counts from 1.
  if (s.last_column >= 0) return;
  const table::CellRangeAddress all = Reference<css::sheet::XCellRangeAddressable>(s.sheet, UNO_QUERY_THROW)->getRangeAddress();
  s.last_column = all.EndColumn;
  s.last_row = all.EndRow;
}

// The cell's note, as the spreadsheet's comment: whether it has one. Calc
// answers every cell's annotation, an empty one for a cell without a note;
// a note always carries the date it was made (the text may be empty). The
// note's own lookup: a query of the cell's contents costs a walk over the
// sheet's notes, and the export asks for every row.
bool HasNote(const Reference<table::XCell>& cell) {
  Reference<css::sheet::XSheetAnnotation> note =
      Reference<css::sheet::XSheetAnnotationAnchor>(cell, UNO_QUERY_THROW)->getAnnotation();
  // The text is fetched only when the date is empty, which spares a call for a dated note. A note
  // with text but no date still counts as one.
  return !note->getDate().isEmpty() || !Reference<text::XSimpleText>(note, UNO_QUERY_THROW)->getString().isEmpty();
}

// The notes of the sheet, now at `index` in its workbook.
const Reference<css::sheet::XSheetAnnotations>& NotesOf(SheetRef& s, sal_Int32 index) {
  // The supplier's answer is kept together with the sheet index it was fetched for. When the sheet
  // has moved in its workbook the index differs and the notes are fetched again.
  if (!s.notes.is() || s.notes_index != index) {
    s.notes = Reference<css::sheet::XSheetAnnotationsSupplier>(s.sheet, UNO_QUERY_THROW)->getAnnotations();
    s.notes_index = index;
  }
  return s.notes;
}

// The sheet's noted cells, read once: asking Calc cell by cell makes a
// cell object in Calc for every row, and each one makes every later
// insertion of a note slower.
std::set<CellRef>& NotedCells(SheetRef& s, sal_Int32 index) {
  if (!s.noted) {
    // Filled in a local set and moved into place at the end: if a UNO call throws midway, `noted`
    // stays unset and the next caller reads everything again instead of trusting half a list.
    std::set<CellRef> cells;
    Reference<container::XIndexAccess> all(NotesOf(s, index), UNO_QUERY_THROW);
    for (sal_Int32 i = 0, n = all->getCount(); i < n; ++i) {
      const table::CellAddress at =
          Reference<css::sheet::XSheetAnnotation>(all->getByIndex(i), UNO_QUERY_THROW)->getPosition();
      // Calc's zero-based position becomes a one-based cell, row first: Row 4, Column 1 is stored
      // as {5, 2}, which is B5.
      cells.insert({at.Row + 1, at.Column + 1});
    }
    s.noted = std::move(cells);
  }
  // The caller gets the kept set itself, not a copy. Whoever adds or clears notes must change it
  // too, as AddComment and ClearComments do, since it is not read from Calc again while it is set.
  return *s.noted;
}

// Holds the range as it was asked for, one-based and possibly larger than Calc's sheet, and turns
// it into UNO objects only when a member needs them. Members that touch cells call Reach first,
// because it loads the limits UnoRange cuts by. Members that answer from the coordinates alone,
// such as Address, Row and EntireRow, skip it and so work even beyond Calc's edge.
class RangeObject final : public ChildObject {
 public:
  RangeObject(ApplicationObject* app, SheetPtr sheet, const RangeRef& range)
      : ChildObject(app), sheet_(std::move(sheet)), range_(range) {}

  const SheetRef* sheet() const { return sheet_.get(); }
  const RangeRef& range() const { return range_; }

 protected:
  BookPtr Subject() const override { return sheet_->book; }
  HRESULT CalcMember(DISPID id, Call& call) override {
    // Each case first checks the kind of call. A kind it does not support breaks out of the switch
    // and ends in DISP_E_MEMBERNOTFOUND, the same answer as an unknown id.
    switch (id) {
      case dispid::kValue:
        if (call.put()) return PutValue(call);
        if (!call.get()) break;
        return GetValue(call);
      case dispid::kText:
        if (!call.get()) break;
        if (HRESULT hr = call.Expect(0, 0); FAILED(hr)) return hr;
        return GetText(call);
      case dispid::kNumberFormat: {
        if (!call.put()) break;
        if (HRESULT hr = call.ExpectPut(); FAILED(hr)) return hr;
        std::wstring format;
        if (HRESULT hr = call.PutText(&format); FAILED(hr)) return hr;
        // An empty text is taken as General, so clearing the format resets the cells.
        if (format.empty()) format = L"General";
        if (HRESULT hr = Reach(call, L"set the NumberFormat property of the Range"); FAILED(hr)) return hr;
        // One property set on the whole block formats all its cells in a single call. The key is
        // obtained for this sheet's own workbook, and the part of the range past Calc's edge is
        // left out by UnoRange.
        Reference<beans::XPropertySet>(UnoRange(), UNO_QUERY_THROW)
            ->setPropertyValue("NumberFormat", uno::Any(FormatKey(*sheet_->book, format)));
        return S_OK;
      }
      case dispid::kItem:
        if (!call.get()) break;
        return GetItem(call);
      case dispid::kComment: {
        if (!call.get()) break;
        if (HRESULT hr = call.Expect(0, 0); FAILED(hr)) return hr;
        if (HRESULT hr = Reach(call, L"get the Comment property of the Range"); FAILED(hr)) return hr;
        // Only the top left cell counts: B2:C3 asks about B2. The set is used when something has
        // already read it; otherwise one cell is looked up, without reading all the sheet's notes
        // for it.
        const bool has = sheet_->noted ? sheet_->noted->count(range_.first) > 0 : HasNote(Cell());
        return call.Return(has ? NewComment(app(), sheet_, range_.first) : nullptr);
      }
      case dispid::kAddComment:
        if (!call.method()) break;
        return AddComment(call);
      case dispid::kClearComments:
        if (!call.method()) break;
        if (HRESULT hr = call.Expect(0, 0); FAILED(hr)) return hr;
        if (HRESULT hr = Reach(call, L"run the ClearComments method of the Range"); FAILED(hr)) return hr;
        Reference<css::sheet::XSheetOperation>(UnoRange(), UNO_QUERY_THROW)->clearContents(css::sheet::CellFlags::ANNOTATION);
        // The kept set must lose the same cells, or Comment would still report a note and
        // AddComment would refuse a cell that is free again. When the set was never read there is
        // nothing to correct, as a later read sees the cleared sheet.
        if (sheet_->noted)
          std::erase_if(*sheet_->noted, [&](const CellRef& c) {
            return c.row >= range_.first.row && c.row <= range_.last.row && c.column >= range_.first.column &&
                   c.column <= range_.last.column;
          });
        return S_OK;
      case dispid::kAddress:
        if (!call.get()) break;
        if (HRESULT hr = call.Expect(0, 0); FAILED(hr)) return hr;
        return call.ReturnText(sb::sheet::engine::AbsoluteAddress(range_));
      case dispid::kFont:
        if (!call.get()) break;
        if (HRESULT hr = call.Expect(0, 0); FAILED(hr)) return hr;
        return call.Return(NewFont(app(), sheet_, range_));
      case dispid::kEntireRow:
        if (!call.get()) break;
        if (HRESULT hr = call.Expect(0, 0); FAILED(hr)) return hr;
        // B5:C7 becomes rows 5 to 7 from column 1 to kMaxColumns. That full width is what lets
        // AutoFit recognise the result as whole rows.
        return call.Return(NewRange(app(), sheet_, {{range_.first.row, 1}, {range_.last.row, kMaxColumns}}));
      case dispid::kAutoFit:
        if (!call.method()) break;
        if (HRESULT hr = call.Expect(0, 0); FAILED(hr)) return hr;
        return AutoFit(call);
      case dispid::kColumn:
        if (!call.get()) break;
        if (HRESULT hr = call.Expect(0, 0); FAILED(hr)) return hr;
        return call.ReturnLong(range_.first.column);
      case dispid::kRow:
        if (!call.get()) break;
        if (HRESULT hr = call.Expect(0, 0); FAILED(hr)) return hr;
        return call.ReturnLong(range_.first.row);
      case dispid::kWorksheet:
        if (!call.get()) break;
        if (HRESULT hr = call.Expect(0, 0); FAILED(hr)) return hr;
        return call.Return(NewWorksheet(app(), sheet_));
      default:
        break;
    }
    return DISP_E_MEMBERNOTFOUND;
  }

 private:
  // Calc's sheets end before the spreadsheet's: a range that starts beyond
  // Calc's last column or row is refused; one that reaches past it is cut.
  HRESULT Reach(Call& call, std::wstring_view what) {
    KnowLimits(*sheet_);
    // Only the start is tested, one-based against zero-based: with last_column at 1023, column
    // 1024 passes and column 1025 is refused. The end may lie beyond, and each caller decides
    // whether a cut range will do.
    if (range_.first.column - 1 > sheet_->last_column || range_.first.row - 1 > sheet_->last_row)
      return call.Refuse(Refusal(what, sb::sheet::Status::Error(
                                           L"LibreOffice Calc's sheets end at column " +
                                           sb::sheet::ColumnLetters(sheet_->last_column + 1) + L" and row " +
                                           std::to_wstring(sheet_->last_row + 1))));
    return S_OK;
  }
  // Needs a successful Reach before it. Without one the limits may still be negative, or the start
  // may lie past them, and the cut end would come before the start.
  Reference<table::XCellRange> UnoRange() {
    return sheet_->sheet->getCellRangeByPosition(range_.first.column - 1, range_.first.row - 1,
                                                 std::min(range_.last.column - 1, sheet_->last_column),
                                                 std::min(range_.last.row - 1, sheet_->last_row));
  }
  // The top left cell, fetched on first use and kept, which holds because range_ does not change
  // after construction. Like UnoRange it relies on Reach having accepted the start.
  const Reference<table::XCell>& Cell() {
    if (!cell_.is()) cell_ = sheet_->sheet->getCellByPosition(range_.first.column - 1, range_.first.row - 1);
    return cell_;
  }

  HRESULT GetItem(Call& call) {
    CellRef cell;
    if (HRESULT hr = sb::sheet::engine::ItemCell(call, range_, &cell); FAILED(hr)) return hr;
    return call.Return(NewRange(app(), sheet_, RangeRef::Cell(cell)));
  }

  HRESULT GetValue(Call& call) {
    if (HRESULT hr = call.Expect(0, 1); FAILED(hr)) return hr;  // RangeValueDataType, left out
    if (HRESULT hr = Reach(call, L"get the Value property of the Range"); FAILED(hr)) return hr;
    VARIANT v;
    // A single cell gives a plain value; anything larger gives a two-dimensional array.
    if (range_.single()) {
      if (HRESULT hr = sb::sheet::engine::ToVariant(ReadCell(*sheet_->book, Cell()), &v); FAILED(hr)) return hr;
      return call.ReturnVariant(&v);
    }
    if (CellCount(range_) > Worksheet::kMaxCellsPerCall)
      return call.Refuse(L"Cannot get the Value property of the Range: the range " + sb::sheet::FormatA1(range_) +
                         L" is too large to read at once.");
    Reference<table::XCellRange> uno = UnoRange();
    // The address of the block Calc really returned, which is smaller than range_ when the range
    // was cut. The values are laid out by this width.
    const table::CellRangeAddress a = Reference<css::sheet::XCellRangeAddressable>(uno, UNO_QUERY_THROW)->getRangeAddress();
    const std::vector<CellValue> values = ReadBlock(uno);
    // The block as the spreadsheet gives it: rows x columns from 1, the
    // cells beyond Calc's sheet empty.
    SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(range_.rows()), 1}, {static_cast<ULONG>(range_.columns()), 1}};
    // The array has the size asked for, not the cut one. Its elements start zeroed, which is
    // VT_EMPTY, so those the loop does not reach read as empty cells.
    SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 2, bounds);
    if (!array) return E_OUTOFMEMORY;
    // Must be the width of the cut block: with range_.columns() instead, each row after the first
    // would slide out of place when columns were cut.
    const sal_Int32 width = a.EndColumn - a.StartColumn + 1;
    for (std::size_t i = 0; i < values.size(); ++i) {
      // Values come row by row and the array counts from 1. For B2:D3 the width is 3, so i = 4
      // gives row 4 / 3 + 1 = 2 and column 4 % 3 + 1 = 2, which is C3.
      LONG index[2] = {static_cast<LONG>(i / width) + 1, static_cast<LONG>(i % width) + 1};
      VARIANT* slot = nullptr;
      SafeArrayPtrOfIndex(array, index, reinterpret_cast<void**>(&slot));
      if (HRESULT hr = sb::sheet::engine::ToVariant(values[i], slot); FAILED(hr)) {
        // The half-filled array is not yet owned by any variant, so it is destroyed here before
        // leaving.
        SafeArrayDestroy(array);
        return hr;
      }
    }
    v.vt = VT_ARRAY | VT_VARIANT;
    v.parray = array;
    return call.ReturnVariant(&v);
  }

  HRESULT PutValue(Call& call) {
    if (HRESULT hr = call.ExpectPut(1); FAILED(hr)) return hr;
    const VARIANT& value = call.PutValue();
    const bool array = (value.vt & VT_ARRAY) != 0;
    // An array given to a single cell takes the block path below, where ArrayToInputs fits it to
    // the range.
    if (range_.single() && !array) {
      CellInput input;
      // A null BSTR is a valid empty string and SysStringLen gives 0 for it. The length comes from
      // the BSTR, so a zero character inside the text does not end it early.
      if (value.vt == VT_BSTR)  // the common write: one typed text
        input = CellInput::Typed(std::wstring_view(value.bstrVal ? value.bstrVal : L"", SysStringLen(value.bstrVal)));
      else if (!sb::sheet::engine::FromVariant(value, &input))
        return call.PutMismatch();
      if (HRESULT hr = Reach(call, L"set the Value property of the Range"); FAILED(hr)) return hr;
      WriteCell(*sheet_->book, Cell(), input);
      return S_OK;
    }
    if (CellCount(range_) > Worksheet::kMaxCellsPerCall)
      return call.Refuse(L"Cannot set the Value property of the Range: the range " + sb::sheet::FormatA1(range_) +
                         L" is too large to write at once.");
    std::vector<CellInput> inputs;
    if (array) {
      // With VT_BYREF the variant holds a pointer to the array pointer, so it is followed one step
      // further.
      SAFEARRAY* psa = (value.vt & VT_BYREF) ? (value.pparray ? *value.pparray : nullptr) : value.parray;
      if (!sb::sheet::engine::ArrayToInputs(psa, range_, &inputs)) return call.PutMismatch();
    } else {
      CellInput input;
      if (!sb::sheet::engine::FromVariant(value, &input)) return call.PutMismatch();
      // One value for many cells is repeated for each of them. The count was checked above, so
      // this cannot grow past kMaxCellsPerCall.
      inputs.assign(static_cast<std::size_t>(CellCount(range_)), input);
    }
    if (HRESULT hr = Reach(call, L"set the Value property of the Range"); FAILED(hr)) return hr;
    // Reading fills the part beyond Calc's edge with empties, but a write there would lose data,
    // so it is refused whole. It also keeps UnoRange the same shape as the rows and columns passed
    // to WriteBlock.
    if (range_.last.column - 1 > sheet_->last_column || range_.last.row - 1 > sheet_->last_row)
      return call.Refuse(L"Cannot set the Value property of the Range: the range " + sb::sheet::FormatA1(range_) +
                         L" reaches beyond LibreOffice Calc's sheet.");
    WriteBlock(*sheet_->book, UnoRange(), range_.rows(), range_.columns(), std::move(inputs));
    return S_OK;
  }

  // One text when every cell of the range shows the same, else Null, as the
  // spreadsheet gives a block's Text.
  HRESULT GetText(Call& call) {
    if (HRESULT hr = Reach(call, L"get the Text property of the Range"); FAILED(hr)) return hr;
    if (range_.single()) return call.ReturnText(DisplayText(Cell()));
    if (CellCount(range_) > Worksheet::kMaxCellsPerCall)
      return call.Refuse(L"Cannot get the Text property of the Range: the range " + sb::sheet::FormatA1(range_) +
                         L" is too large to read at once.");
    Reference<table::XCellRange> uno = UnoRange();
    const table::CellRangeAddress a = Reference<css::sheet::XCellRangeAddressable>(uno, UNO_QUERY_THROW)->getRangeAddress();
    std::set<std::wstring> texts;
    // Both loops stop once two different texts are known: for 5, 5, 7 the third cell settles it.
    // Positions are relative to the block, and cells beyond Calc's edge are not compared.
    for (sal_Int32 r = 0; r <= a.EndRow - a.StartRow && texts.size() < 2; ++r)
      for (sal_Int32 c = 0; c <= a.EndColumn - a.StartColumn && texts.size() < 2; ++c)
        texts.insert(DisplayText(uno->getCellByPosition(c, r)));
    if (texts.size() == 1) return call.ReturnText(*texts.begin());
    VARIANT null;
    VariantInit(&null);
    null.vt = VT_NULL;
    return call.ReturnVariant(&null);
  }

  HRESULT AddComment(Call& call) {
    if (HRESULT hr = call.Expect(0, 1); FAILED(hr)) return hr;
    std::wstring text;
    if (call.Arg(0))
      if (HRESULT hr = call.Text(0, &text); FAILED(hr)) return hr;
    if (HRESULT hr = Reach(call, L"run the AddComment method of the Range"); FAILED(hr)) return hr;
    // Asked for afresh because a sheet's index changes when sheets are moved or inserted. Both the
    // kept notes and the new note's address depend on it.
    const sal_Int16 index = Reference<css::sheet::XCellRangeAddressable>(sheet_->sheet, UNO_QUERY_THROW)->getRangeAddress().Sheet;
    std::set<CellRef>& noted = NotedCells(*sheet_, index);
    if (noted.count(range_.first))
      return call.Refuse(L"Cannot run the AddComment method of the Range: the cell has a comment already.");
    app()->burst().Park(*sheet_, index);
    // CellAddress takes the column before the row, both zero-based, the reverse of CellRef.
    NotesOf(*sheet_, index)->insertNew(table::CellAddress(index, range_.first.column - 1, range_.first.row - 1), ToOffice(text));
    // Recorded only after the insertion, so a throw from Calc leaves the set without a note that
    // was never made.
    noted.insert(range_.first);
    return call.Return(NewComment(app(), sheet_, range_.first));
  }

  // Columns are fitted to their widest displayed text (the used ones: the
  // rest show nothing); a range of whole rows fits its row heights; any
  // other range is refused, as the spreadsheet refuses it.
  HRESULT AutoFit(Call& call) {
    if (!AllRows(range_) && !AllColumns(range_))
      return call.Refuse(L"Cannot run the AutoFit method of the Range: the range must be whole rows or columns.");
    if (HRESULT hr = Reach(call, L"run the AutoFit method of the Range"); FAILED(hr)) return hr;
    // Tested first, so a range covering the whole sheet has its columns fitted, not its rows.
    if (AllRows(range_)) {
      Reference<css::sheet::XSheetCellCursor> cursor = sheet_->sheet->createCursor();
      // With false the cursor moves to the last used cell instead of stretching to it, so its
      // EndColumn is the last used column.
      Reference<css::sheet::XUsedAreaCursor>(cursor, UNO_QUERY_THROW)->gotoEndOfUsedArea(false);
      const sal_Int32 used = Reference<css::sheet::XCellRangeAddressable>(cursor, UNO_QUERY_THROW)->getRangeAddress().EndColumn;
      // For A:Z on a sheet used up to D this is min(25, 3) = 3, so only A to D are fitted. For F:G
      // it is 3 as well, which lies before F (5), and nothing is done.
      const sal_Int32 last = std::min<sal_Int32>(range_.last.column - 1, used);
      if (last < range_.first.column - 1) return S_OK;
      // One row is enough to name the columns: getColumns answers whole columns, whatever the
      // height of the range.
      Reference<table::XColumnRowRange> columns(
          sheet_->sheet->getCellRangeByPosition(range_.first.column - 1, 0, last, 0), UNO_QUERY_THROW);
      Reference<beans::XPropertySet>(columns->getColumns(), UNO_QUERY_THROW)->setPropertyValue("OptimalWidth", uno::Any(true));
      return S_OK;
    }
    Reference<table::XColumnRowRange> rows(UnoRange(), UNO_QUERY_THROW);
    Reference<beans::XPropertySet>(rows->getRows(), UNO_QUERY_THROW)->setPropertyValue("OptimalHeight", uno::Any(true));
    return S_OK;
  }

  // Shared with the other objects made for this sheet, so the limits and the note set kept in it
  // serve them all and a change made through one is seen by the rest.
  SheetPtr sheet_;
  RangeRef range_;
  Reference<table::XCell> cell_;
};

}  // namespace

// Gives null when memory runs out instead of throwing.
IDispatch* NewRange(ApplicationObject* app, SheetPtr sheet, const RangeRef& range) {
  return new (std::nothrow) RangeObject(app, std::move(sheet), range);
}

bool RangeOf(IUnknown* unknown, const SheetRef* sheet, RangeRef* out) {
  auto* range = sb::sheet::engine::OwnObjectAs<RangeObject>(unknown);
  // A null `sheet` accepts a range of any sheet. Otherwise the UNO references are compared, which
  // tests for the same Calc object, so two SheetRefs of one sheet match. On false, `out` is left
  // untouched.
  if (!range || (sheet && range->sheet()->sheet != sheet->sheet)) return false;
  *out = range->range();
  return true;
}

}  // namespace sb::sbcalc
