// Range: one cell or a rectangle of cells of one sheet.
#include <new>
#include <set>

#include "base/text.h"
#include "sheet/engine/cell_variant.h"
#include "sheet/model/display_text.h"
#include "objects.h"

namespace sb::sheet::engine {

namespace {

// Widened before multiplying, so the product of a very large range is computed in 64 bits.
std::int64_t CellCount(const RangeRef& r) { return static_cast<std::int64_t>(r.rows()) * r.columns(); }

// True when the range runs from the first row to the last, which means that it consists of whole
// columns. AllColumns is the counterpart for whole rows.
bool AllRows(const RangeRef& r) { return r.first.row == 1 && r.last.row == kMaxRows; }
bool AllColumns(const RangeRef& r) { return r.first.column == 1 && r.last.column == kMaxColumns; }

// Holds a sheet and a rectangle but no cell contents, so each read and write goes to the sheet.
// Members that return objects make a new wrapper on the same sheet.
class RangeObject final : public ChildObject {
 public:
  RangeObject(ApplicationObject* app, std::shared_ptr<Worksheet> sheet, const RangeRef& range)
      : ChildObject(app), sheet_(std::move(sheet)), range_(range) {}

  const Worksheet* sheet() const { return sheet_.get(); }
  const RangeRef& range() const { return range_; }

 protected:
  // Each case first checks the kind of call, then the arguments, and then acts. A wrong kind
  // breaks out of the switch and is answered like an unknown id.
  HRESULT Member(DISPID id, Call& call) override {
    switch (id) {
      case dispid::kValue:
        if (call.put()) return PutValue(call);
        if (!call.get()) break;
        return GetValue(call);
      case dispid::kFormula:
        // Put as Value takes a typed text: "=..." becomes a formula. Into a
        // block the same text goes into every cell, references unmoved
        // (the spreadsheet would move relative ones), knowingly.
        if (call.put()) return PutValue(call);
        if (!call.get()) break;
        if (HRESULT hr = call.Expect(0, 0); FAILED(hr)) return hr;
        if (!range_.single())
          return call.Refuse(L"Cannot get the Formula property of the Range: only a single cell's is answered here.");
        // The sheet keeps formulas in UTF-8 without the leading "=", which is added here. A cell
        // without a formula answers with its value as General text, whatever its own number
        // format.
        if (const std::string* f = sheet_->Formula(range_.first)) return call.ReturnText(L"=" + FromUtf8(*f));
        return call.ReturnText(DisplayText(sheet_->Value(range_.first), kGeneralFormat));
      case dispid::kText:
        if (!call.get()) break;
        if (HRESULT hr = call.Expect(0, 0); FAILED(hr)) return hr;
        return GetText(call);
      case dispid::kNumberFormat: {
        if (!call.put()) break;
        if (HRESULT hr = call.ExpectPut(); FAILED(hr)) return hr;
        std::wstring format;
        if (HRESULT hr = call.PutText(&format); FAILED(hr)) return hr;
        // An empty format means a return to General.
        if (format.empty()) format = L"General";
        if (Status s = sheet_->SetNumberFormat(range_, format); !s)
          return call.Refuse(Refusal(L"set the NumberFormat property of the Range", s));
        return S_OK;
      }
      case dispid::kItem:
        if (!call.get()) break;
        return GetItem(call);
      case dispid::kComment: {
        if (!call.get()) break;
        if (HRESULT hr = call.Expect(0, 0); FAILED(hr)) return hr;
        // Looks at the first cell only, also for a larger range. Without a comment the answer is
        // an empty object reference, not an error.
        bool has = sheet_->FindComment(range_.first) != nullptr;
        return call.Return(has ? NewComment(app(), sheet_, range_.first) : nullptr);
      }
      case dispid::kAddComment: {
        if (!call.method()) break;
        if (HRESULT hr = call.Expect(0, 1); FAILED(hr)) return hr;
        std::wstring text;
        // The text is optional; left out, the comment starts empty.
        if (call.Arg(0))
          if (HRESULT hr = call.Text(0, &text); FAILED(hr)) return hr;
        if (Status s = sheet_->AddComment(range_.first, std::move(text)); !s)
          return call.Refuse(Refusal(L"run the AddComment method of the Range", s));
        return call.Return(NewComment(app(), sheet_, range_.first));
      }
      case dispid::kClearComments:
        if (!call.method()) break;
        if (HRESULT hr = call.Expect(0, 0); FAILED(hr)) return hr;
        sheet_->ClearComments(range_);
        return S_OK;
      case dispid::kAddress:
        if (!call.get()) break;
        if (HRESULT hr = call.Expect(0, 0); FAILED(hr)) return hr;
        return call.ReturnText(AbsoluteAddress(range_));
      case dispid::kFont:
        if (!call.get()) break;
        if (HRESULT hr = call.Expect(0, 0); FAILED(hr)) return hr;
        return call.Return(NewFont(app(), sheet_, range_));
      case dispid::kEntireRow:
        if (!call.get()) break;
        if (HRESULT hr = call.Expect(0, 0); FAILED(hr)) return hr;
        // Keeps the rows and widens the columns to the full sheet: C5:D6 becomes all of rows 5 and
        // 6.
        return call.Return(
            NewRange(app(), sheet_, {{range_.first.row, 1}, {range_.last.row, kMaxColumns}}));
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
  HRESULT GetItem(Call& call) {
    CellRef cell;
    if (HRESULT hr = ItemCell(call, range_, &cell); FAILED(hr)) return hr;
    return call.Return(NewRange(app(), sheet_, RangeRef::Cell(cell)));
  }

  // A single cell gives a plain value, a larger range a two-dimensional array counted from 1. The
  // optional argument is accepted but not used.
  HRESULT GetValue(Call& call) {
    if (HRESULT hr = call.Expect(0, 1); FAILED(hr)) return hr;  // RangeValueDataType, left out
    VARIANT v;
    if (range_.single()) {
      if (HRESULT hr = ToVariant(sheet_->Value(range_.first), &v); FAILED(hr)) return hr;
      return call.ReturnVariant(&v);
    }
    // Checked before the array is created, because its size follows the range and not the number
    // of stored cells.
    if (CellCount(range_) > Worksheet::kMaxCellsPerCall)
      return call.Refuse(L"Cannot get the Value property of the Range: the range " + FormatA1(range_) +
                         L" is too large to read at once.");
    if (HRESULT hr = BlockToVariant(*sheet_, range_, &v); FAILED(hr)) return hr;
    // Hands the array over to the caller, so `v` needs no clearing here.
    return call.ReturnVariant(&v);
  }

  // A single value for a single cell goes straight to that cell. Arrays and larger ranges are
  // expanded into one input per cell and written with SetBlock.
  HRESULT PutValue(Call& call) {
    if (HRESULT hr = call.ExpectPut(1); FAILED(hr)) return hr;
    const VARIANT& value = call.PutValue();
    const bool array = (value.vt & VT_ARRAY) != 0;
    // SetInput interprets the text as if typed, so "=A1" can become a formula.
    if (range_.single() && value.vt == VT_BSTR) {  // the common write: one typed text
      std::wstring_view text(value.bstrVal ? value.bstrVal : L"", SysStringLen(value.bstrVal));
      if (Status s = sheet_->SetInput(range_.first, text); !s)
        return call.Refuse(Refusal(L"set the Value property of the Range", s));
      return S_OK;
    }
    if (range_.single() && !array) {
      CellInput input;
      // Numbers, booleans, errors and empties arrive as exact values and are stored with SetValue,
      // without being interpreted as text.
      if (!FromVariant(value, &input)) return call.PutMismatch();
      Status s = input.typed ? sheet_->SetInput(range_.first, input.value.text())
                             : sheet_->SetValue(range_.first, std::move(input.value));
      if (!s) return call.Refuse(Refusal(L"set the Value property of the Range", s));
      return S_OK;
    }
    // Comes before the inputs are built, so an oversized range is refused without allocating
    // memory for it.
    if (CellCount(range_) > Worksheet::kMaxCellsPerCall)
      return call.Refuse(L"Cannot set the Value property of the Range: the range " + FormatA1(range_) +
                         L" is too large to write at once.");
    std::vector<CellInput> inputs;
    if (array) {
      // The variant holds either the array pointer or a pointer to it. A null at either level ends
      // as a null array, which ArrayToInputs rejects.
      SAFEARRAY* psa = (value.vt & VT_BYREF) ? (value.pparray ? *value.pparray : nullptr) : value.parray;
      if (!ArrayToInputs(psa, range_, &inputs)) return call.PutMismatch();
    } else {
      CellInput input;
      if (!FromVariant(value, &input)) return call.PutMismatch();
      // One value fills the block: A1:B3 gets six copies.
      inputs.assign(static_cast<std::size_t>(CellCount(range_)), input);
    }
    // The whole block goes to the sheet in one call, with the inputs in row order as ArrayToInputs
    // lays them out.
    if (Status s = sheet_->SetBlock(range_, std::move(inputs)); !s)
      return call.Refuse(Refusal(L"set the Value property of the Range", s));
    return S_OK;
  }

  // One text when every cell of the range shows the same, else Null, as the
  // spreadsheet answers for a block.
  HRESULT GetText(Call& call) {
    if (range_.single()) return call.ReturnText(sheet_->Text(range_.first));
    std::set<std::wstring> texts;
    // Counts the stored cells visited, so that cells without an entry can be noticed afterwards
    // without walking over them.
    std::int64_t stored = 0;
    const auto& rows = sheet_->rows();
    for (auto r = rows.lower_bound(range_.first.row); r != rows.end() && r->first <= range_.last.row; ++r) {
      for (const auto& entry : r->second) {
        if (entry.column < range_.first.column) continue;
        if (entry.column > range_.last.column) break;
        ++stored;
        texts.insert(sheet_->Text({r->first, entry.column}));
        // Two different texts already settle the answer, so both loops stop early.
        if (texts.size() > 1) break;
      }
      if (texts.size() > 1) break;
    }
    // Cells without an entry show empty text. If only A1 of A1:A3 is stored and shows "x", then 1
    // < 3 adds "", which makes two texts and gives Null. With nothing stored, "" is the one text
    // and is returned.
    if (stored < CellCount(range_)) texts.insert(std::wstring());
    if (texts.size() == 1) return call.ReturnText(*texts.begin());
    VARIANT null;
    VariantInit(&null);
    null.vt = VT_NULL;
    return call.ReturnVariant(&null);
  }

  // Columns are fitted to their widest displayed text; a range of whole
  // rows fits row heights, which this spreadsheet does not keep (nothing to
  // do); any other range is refused, as the spreadsheet refuses it.
  HRESULT AutoFit(Call& call) {
    // Tested first, so a range covering the whole sheet has its columns fitted.
    if (AllRows(range_)) {
      if (Status s = sheet_->AutoFitColumns(range_.first.column, range_.last.column); !s)
        return call.Refuse(Refusal(L"run the AutoFit method of the Range", s));
      return S_OK;
    }
    if (AllColumns(range_)) return S_OK;
    return call.Refuse(L"Cannot run the AutoFit method of the Range: the range must be whole rows or columns.");
  }

  // Shared with the comment, font and range wrappers made from this one, so the sheet object lives
  // until the last of them is released.
  std::shared_ptr<Worksheet> sheet_;
  RangeRef range_;
};

}  // namespace

IDispatch* NewRange(ApplicationObject* app, std::shared_ptr<Worksheet> sheet, const RangeRef& range) {
  return new (std::nothrow) RangeObject(app, std::move(sheet), range);
}

// Sheets are compared by address, and a null `sheet` accepts a range on any sheet. When the result
// is false, *out is left unchanged.
bool RangeOf(IUnknown* unknown, const Worksheet* sheet, RangeRef* out) {
  auto* range = OwnObjectAs<RangeObject>(unknown);
  if (!range || (sheet && range->sheet() != sheet)) return false;
  *out = range->range();
  return true;
}

}  // namespace sb::sheet::engine
