#pragma once
// Cell values as the Value property passes them: VT_EMPTY, VT_BSTR, VT_R8,
// VT_BOOL and VT_ERROR (the spreadsheet's error values, 0x800A0000 plus the
// error number, as CVErr makes them), and blocks as two-dimensional arrays.
#include <vector>

#include "com/safearray.h"
#include "sheet/model/cell_ref.h"
#include "sheet/model/cell_value.h"
#include "sheet/model/worksheet.h"

namespace sb::sheet::engine {

// E_OUTOFMEMORY when a text cannot be allocated.
HRESULT ToVariant(const CellValue& value, VARIANT* out);

// What writing `v` into a cell stores: a text is typed input (taken under
// the cell's number format, as the spreadsheet takes a written text); numbers,
// dates and currency become numbers; booleans, error values; VT_EMPTY and
// VT_NULL clear the cell. False for what no cell holds (objects, arrays,
// unknown error codes).
bool FromVariant(const VARIANT& v, CellInput* out);

// A block as a VT_ARRAY | VT_VARIANT of range.rows() x range.columns(),
// indexed (row, column) from 1, as the spreadsheet gives a block's Value.
HRESULT BlockToVariant(const Worksheet& sheet, const RangeRef& range, VARIANT* out);

// The inputs for writing an array into `range`, row by row: a
// two-dimensional array gives its (row, column) elements from its lower
// bounds, a one-dimensional one a single row. As the spreadsheet does, an
// array of one row is repeated down every row of the range and one of one
// column across every column; other range cells beyond the array get #N/A
// and elements beyond the range are left out. False for an array of more
// dimensions or an element no cell takes.
bool ArrayToInputs(SAFEARRAY* array, const RangeRef& range, std::vector<CellInput>* out);

}  // namespace sb::sheet::engine
