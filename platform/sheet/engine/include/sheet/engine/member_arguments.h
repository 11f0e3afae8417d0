#pragma once
// The arguments of the members every spreadsheet application of this
// project answers alike, read and refused in one place: the engine's objects
// over the workbook model and another program's over another spreadsheet
// call these, so each member's argument rules live once.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "sheet/engine/dispatch_object.h"
#include "sheet/model/cell_ref.h"
#include "sheet/model/status.h"

namespace sb::sheet::engine {

// "Cannot <what>: <reason>." as the exception's description.
std::wstring Refusal(std::wstring_view what, const Status& status);
// Collection index out of range: DISP_E_BADINDEX as the code (the
// spreadsheet's "subscript out of range").
HRESULT RefuseIndex(Call& call);

// Item(Index) of a collection of `count`: a 1-based number, or a name that
// `find` looks up (its 0-based position, or -1). The 0-based position, or -1
// with *answer set to the call's answer.
long CollectionIndex(Call& call, long count, const std::function<long(std::wstring_view)>& find, HRESULT* answer);

// Range.Item(RowIndex, ColumnIndex): the cell at that offset from `range`'s
// top-left corner (1, 1 being the corner itself); with ColumnIndex left out,
// the RowIndex-th cell counting across the range's rows. A cell off the
// sheet is refused.
HRESULT ItemCell(Call& call, const RangeRef& range, CellRef* out);

// Worksheet.Range(Cell1, Cell2): each a reference in A1 form ("B2",
// "A1:C3") or a Range object that `own_range` knows as one of this sheet's;
// with both, the smallest range holding the two.
HRESULT RangeArguments(Call& call, const std::function<bool(IUnknown*, RangeRef*)>& own_range, RangeRef* out);

// Comment.Text(Text, Start, Overwrite), each left out or given.
struct CommentTextArguments {
  std::optional<std::wstring> text;
  std::optional<long> start;
  std::optional<bool> overwrite;
};
HRESULT ReadCommentTextArguments(Call& call, CommentTextArguments* out);

// Range.Address: the absolute A1 form ("$B$2" or "$B$2:$C$9"); the
// address's own options are not taken.
std::wstring AbsoluteAddress(const RangeRef& range);

}  // namespace sb::sheet::engine
