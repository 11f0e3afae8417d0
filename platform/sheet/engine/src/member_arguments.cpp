/*
 * Argument handling and message texts shared by the object classes. The readers check the argument
 * count where they own the whole call, convert what was given, and pass back either a value or the
 * HRESULT that Member should return. Positions are worked out relative to a range or collection
 * and checked against its limits before use. Refusal builds the wording for failed model
 * operations.
 */
#include "sheet/engine/member_arguments.h"

#include <algorithm>
#include <cstdint>

namespace sb::sheet::engine {

// Gives "Cannot <what>: <message>.", or "Cannot <what>." when the status has no message.
std::wstring Refusal(std::wstring_view what, const Status& status) {
  std::wstring text = L"Cannot ";
  text += what;
  if (!status.message().empty()) {
    text += L": ";
    text += status.message();
  }
  text += L".";
  return text;
}

HRESULT RefuseIndex(Call& call) { return call.Refuse(L"Subscript out of range.", DISP_E_BADINDEX); }

// Returns a zero-based index, or -1 with *answer set. A string is looked up as a name, even "2";
// other types are read as a number counted from 1, so 2 gives 1. `find` must return a negative
// number when there is no such name.
long CollectionIndex(Call& call, long count, const std::function<long(std::wstring_view)>& find, HRESULT* answer) {
  const VARIANT* v = call.Arg(0);
  if (v && v->vt == VT_BSTR) {
    long i = find(std::wstring_view(v->bstrVal ? v->bstrVal : L"", SysStringLen(v->bstrVal)));
    if (i < 0) *answer = RefuseIndex(call);
    return i;
  }
  long index = 0;
  if (HRESULT hr = call.Long(0, &index); FAILED(hr)) {
    *answer = hr;
    return -1;
  }
  if (index < 1 || index > count) {
    *answer = RefuseIndex(call);
    return -1;
  }
  return index - 1;
}

// Positions are relative to the range's first cell but may lie outside the range; only the sheet's
// limits are enforced.
HRESULT ItemCell(Call& call, const RangeRef& range, CellRef* out) {
  if (HRESULT hr = call.Expect(1, 2); FAILED(hr)) return hr;
  long row = 0, column = 1;
  if (HRESULT hr = call.Long(0, &row); FAILED(hr)) return hr;
  if (call.Arg(1)) {
    if (HRESULT hr = call.Long(1, &column); FAILED(hr)) return hr;
  } else if (row >= 1) {
    // A single index counts along the rows. In B2:D4, three columns wide, index 5 gives n = 4, row
    // 4/3+1 = 2 and column 4%3+1 = 2, which is C3. Index 10 runs on below the range, to B5.
    long n = row - 1;
    row = n / range.columns() + 1;
    column = n % range.columns() + 1;
  }
  // Summed in 64 bits, since a huge index from a script could overflow 32.
  std::int64_t r = static_cast<std::int64_t>(range.first.row) + row - 1;
  std::int64_t c = static_cast<std::int64_t>(range.first.column) + column - 1;
  if (r < 1 || r > kMaxRows || c < 1 || c > kMaxColumns) {
    // Clamped so that it fits a CellRef; the value serves only to get the explanation from
    // CheckCell.
    CellRef shown{static_cast<std::int32_t>(std::clamp<std::int64_t>(r, INT32_MIN, INT32_MAX)),
                  static_cast<std::int32_t>(std::clamp<std::int64_t>(c, INT32_MIN, INT32_MAX))};
    return call.Refuse(Refusal(L"get the Item property of the Range", CheckCell(shown)));
  }
  *out = {static_cast<std::int32_t>(r), static_cast<std::int32_t>(c)};
  return S_OK;
}

// Takes one or two arguments, each an address text or a range object. `own_range` decides whether
// an object is acceptable.
HRESULT RangeArguments(Call& call, const std::function<bool(IUnknown*, RangeRef*)>& own_range, RangeRef* out) {
  if (HRESULT hr = call.Expect(1, 2); FAILED(hr)) return hr;
  RangeRef parts[2];
  const unsigned given = call.Arg(1) ? 2 : 1;
  for (unsigned i = 0; i < given; ++i) {
    const VARIANT* v = call.Arg(i);
    if (v->vt == VT_DISPATCH || v->vt == VT_UNKNOWN) {
      // IDispatch derives from IUnknown and both share the variant's storage, so punkVal serves
      // for either type.
      if (!own_range(v->punkVal, &parts[i]))
        return call.Refuse(
            L"Cannot get the Range property of the Worksheet: the argument is not a range of this sheet.");
      continue;
    }
    std::wstring text;
    if (HRESULT hr = call.Text(i, &text); FAILED(hr)) return hr;
    auto parsed = ParseA1Range(text);
    if (!parsed) return call.Refuse(Refusal(L"get the Range property of the Worksheet", parsed.status()));
    parts[i] = *parsed;
  }
  *out = parts[0];
  if (given == 2) {
    // Spans the first corners and the last corners separately, then joins the two: A1:B2 with
    // C3:D4 gives A1:C3 and B2:D4, and so A1:D4.
    RangeRef a = RangeRef::Spanning(parts[0].first, parts[1].first);
    RangeRef b = RangeRef::Spanning(parts[0].last, parts[1].last);
    *out = RangeRef::Spanning(a.first, b.last);
  }
  return S_OK;
}

// An optional is filled only if its argument was given, so an empty text stays distinct from none.
// After a failure `out` may be partly filled.
HRESULT ReadCommentTextArguments(Call& call, CommentTextArguments* out) {
  if (HRESULT hr = call.Expect(0, 3); FAILED(hr)) return hr;
  if (call.Arg(0)) {
    out->text.emplace();
    if (HRESULT hr = call.Text(0, &*out->text); FAILED(hr)) return hr;
  }
  if (call.Arg(1)) {
    out->start.emplace();
    if (HRESULT hr = call.Long(1, &*out->start); FAILED(hr)) return hr;
  }
  if (call.Arg(2)) {
    out->overwrite.emplace();
    if (HRESULT hr = call.Bool(2, &*out->overwrite); FAILED(hr)) return hr;
  }
  return S_OK;
}

namespace {
std::wstring AbsoluteCell(CellRef c) { return L"$" + ColumnLetters(c.column) + L"$" + std::to_wstring(c.row); }
}  // namespace

// One cell gives $B$3, a larger range $B$3:$D$5.
std::wstring AbsoluteAddress(const RangeRef& range) {
  return range.single() ? AbsoluteCell(range.first) : AbsoluteCell(range.first) + L":" + AbsoluteCell(range.last);
}

}  // namespace sb::sheet::engine
