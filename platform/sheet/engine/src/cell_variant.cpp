/*
 * Converts cell values to automation VARIANTs and back, one at a time or as blocks. Going out,
 * ToVariant makes one value, and BlockToVariant calls it for the stored cells of a range to fill a
 * two-dimensional array. Coming in, FromVariant makes one CellInput, and ArrayToInputs calls it
 * per element to build a row-by-row list that covers a range. Text comes in as typed input, still
 * to be interpreted, while other types come in as exact values. Cell errors travel as a fixed base
 * plus the error's own number, and both directions share that base.
 */
#include "sheet/engine/cell_variant.h"

#include <algorithm>
#include <cstring>

namespace sb::sheet::engine {

namespace {

constexpr SCODE kCellErrorBase = static_cast<SCODE>(0x800A0000L);

// Reverses the sum made in ToVariant by trying the listed errors in turn. A code that matches none
// gives false and leaves *out as it was, so a foreign error code never turns into a cell error.
bool ToError(SCODE code, CellError* out) {
  static constexpr CellError kAll[] = {CellError::Null, CellError::Div0, CellError::Value, CellError::Ref,
                                       CellError::Name, CellError::Num,  CellError::NA};
  for (CellError e : kAll) {
    if (code == kCellErrorBase + static_cast<SCODE>(e)) {
      *out = e;
      return true;
    }
  }
  return false;
}

}  // namespace

// The caller owns the result and must clear it, since a text value carries its own BSTR.
// VariantInit does not free earlier contents, so `out` must not hold anything that needs freeing.
HRESULT ToVariant(const CellValue& value, VARIANT* out) {
  VariantInit(out);
  switch (value.kind()) {
    case CellValue::Kind::Empty:
      return S_OK;
    case CellValue::Kind::Text: {
      const std::wstring& t = value.text();
      // The length is passed along, so text with embedded null characters survives, and an empty
      // text becomes a zero-length string. The type is set only after the allocation succeeds,
      // which leaves `out` empty on failure.
      BSTR b = SysAllocStringLen(t.data(), static_cast<UINT>(t.size()));
      if (!b) return E_OUTOFMEMORY;
      out->vt = VT_BSTR;
      out->bstrVal = b;
      return S_OK;
    }
    case CellValue::Kind::Number:
      out->vt = VT_R8;
      out->dblVal = value.number();
      return S_OK;
    case CellValue::Kind::Boolean:
      out->vt = VT_BOOL;
      // VARIANT_TRUE is -1, so a C++ true (1) must not be stored directly.
      out->boolVal = value.boolean() ? VARIANT_TRUE : VARIANT_FALSE;
      return S_OK;
    case CellValue::Kind::Error:
      out->vt = VT_ERROR;
      out->scode = kCellErrorBase + static_cast<SCODE>(value.error());
      return S_OK;
  }
  return S_OK;
}

// Returns false for what a cell cannot hold: arrays, objects, foreign error codes and values that
// do not convert to a number.
bool FromVariant(const VARIANT& v, CellInput* out) {
  switch (v.vt) {
    case VT_EMPTY:
    case VT_NULL:
      *out = CellInput::Exact(CellValue());
      return true;
    // SysStringLen gives 0 for a null BSTR, so a null string reads as empty text.
    case VT_BSTR:
      *out = CellInput::Typed(std::wstring_view(v.bstrVal ? v.bstrVal : L"", SysStringLen(v.bstrVal)));
      return true;
    // Booleans need their own case: the numeric conversion below would turn True into -1.
    case VT_BOOL:
      *out = CellInput::Exact(CellValue::Boolean(v.boolVal != VARIANT_FALSE));
      return true;
    case VT_ERROR: {
      CellError e;
      if (!ToError(v.scode, &e)) return false;
      *out = CellInput::Exact(CellValue::Error(e));
      return true;
    }
    case VT_VARIANT | VT_BYREF:
      return v.pvarVal && FromVariant(*v.pvarVal, out);
    default: {
      // By-reference variants were followed above; arrays and other references stop here.
      if (v.vt & (VT_ARRAY | VT_BYREF)) return false;
      // VariantChangeType would otherwise ask the object for its default property, and that calls
      // into foreign code.
      if (v.vt == VT_DISPATCH || v.vt == VT_UNKNOWN) return false;
      VARIANT number;
      VariantInit(&number);
      // The remaining types all become doubles, a date becoming its serial number. A VT_R8 result
      // owns nothing, so it needs no clearing.
      if (FAILED(VariantChangeType(&number, &v, 0, VT_R8))) return false;
      *out = CellInput::Exact(CellValue::Number(number.dblVal));
      return true;
    }
  }
}

HRESULT BlockToVariant(const Worksheet& sheet, const RangeRef& range, VARIANT* out) {
  VariantInit(out);
  // Rows are the first dimension and columns the second, both counted from 1.
  SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(range.rows()), 1}, {static_cast<ULONG>(range.columns()), 1}};
  SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 2, bounds);
  if (!array) return E_OUTOFMEMORY;
  const auto& rows = sheet.rows();
  // Visits stored cells only. The new array starts out zeroed, which is VT_EMPTY, so gaps need no
  // writing.
  for (auto r = rows.lower_bound(range.first.row); r != rows.end() && r->first <= range.last.row; ++r) {
    for (const auto& entry : r->second) {
      if (entry.column < range.first.column) continue;
      // Leaving the row here relies on its entries being sorted by column.
      if (entry.column > range.last.column) break;
      if (entry.data.value.empty()) continue;
      // Sheet position to array index: in C5:D6 the cell D6 gives {6-5+1, 4-3+1} = {2, 2}.
      LONG index[2] = {r->first - range.first.row + 1, entry.column - range.first.column + 1};
      void* slot = nullptr;
      // Writes straight into the element, so the string is not copied again. On failure,
      // destroying the array also frees the strings already placed in it.
      if (FAILED(SafeArrayPtrOfIndex(array, index, &slot)) ||
          FAILED(ToVariant(entry.data.value, static_cast<VARIANT*>(slot)))) {
        SafeArrayDestroy(array);
        return E_OUTOFMEMORY;
      }
    }
  }
  out->vt = VT_ARRAY | VT_VARIANT;
  out->parray = array;
  return S_OK;
}

// On success `out` holds rows × columns inputs for the range, whatever the array's size; on false
// its contents are not to be used. The array stays the caller's.
bool ArrayToInputs(SAFEARRAY* array, const RangeRef& range, std::vector<CellInput>* out) {
  if (!array) return false;
  UINT dims = SafeArrayGetDim(array);
  if (dims != 1 && dims != 2) return false;
  VARTYPE element = VT_EMPTY;
  if (FAILED(SafeArrayGetVartype(array, &element))) return false;
  LONG lower[2] = {1, 1}, upper[2] = {1, 1};
  // The SafeArray functions count dimensions from 1, hence d + 1.
  for (UINT d = 0; d < dims; ++d) {
    if (FAILED(SafeArrayGetLBound(array, d + 1, &lower[d])) || FAILED(SafeArrayGetUBound(array, d + 1, &upper[d])))
      return false;
  }
  // A one-dimensional array is one row: its only dimension runs along the columns.
  LONG array_rows = dims == 2 ? upper[0] - lower[0] + 1 : 1;
  LONG array_columns = dims == 2 ? upper[1] - lower[1] + 1 : upper[0] - lower[0] + 1;
  const auto columns = static_cast<std::size_t>(range.columns());
  out->assign(static_cast<std::size_t>(range.rows()) * columns, CellInput{});
  // A single row is repeated down a taller range and a single column across
  // a wider one; only those cells are read, the rest are copied after.
  const bool down = array_rows == 1 && range.rows() > 1;
  const bool across = array_columns == 1 && range.columns() > 1;
  const std::int32_t read_rows = down ? 1 : range.rows();
  const std::int32_t read_columns = across ? 1 : range.columns();
  // Column by column: the order of the array's elements in memory (its first
  // index runs fastest), while the inputs go row by row.
  for (std::int32_t c = 0; c < read_columns; ++c) {
    for (std::int32_t r = 0; r < read_rows; ++r) {
      // Row-by-row position: with 3 columns, r = 1 and c = 2 land at 1*3+2 = 5.
      CellInput& input = (*out)[static_cast<std::size_t>(r) * columns + static_cast<std::size_t>(c)];
      // Cells beyond the array get #N/A: a 2×2 array put into a 3×3 range fills four cells and
      // marks five. Array elements beyond the range are ignored.
      if (r >= array_rows || c >= array_columns) {
        input = CellInput::Exact(CellValue::Error(CellError::NA));
        continue;
      }
      LONG index[2];
      if (dims == 2) {
        index[0] = lower[0] + r;
        index[1] = lower[1] + c;
      } else {
        index[0] = lower[0] + c;
      }
      void* slot = nullptr;
      if (FAILED(SafeArrayPtrOfIndex(array, index, &slot))) return false;
      if (element == VT_VARIANT) {
        if (!FromVariant(*static_cast<const VARIANT*>(slot), &input)) return false;
      } else {
        // A view of the typed element as a variant of that type (nothing is owned or freed).
        VARIANT view;
        VariantInit(&view);
        view.vt = element;
        if (element == VT_DECIMAL)
          std::memcpy(&view.decVal, slot, sizeof view.decVal);
        else
          std::memcpy(&view.llVal, slot, std::min<std::size_t>(SafeArrayGetElemsize(array), sizeof view.llVal));
        if (!FromVariant(view, &input)) return false;
      }
    }
  }
  // Must come before the fill across. A 1×1 array put into 3×4 cells reads one element, copies it
  // down the first column here, and then each row is filled from its first cell.
  if (down) {
    for (std::size_t r = 1; r < static_cast<std::size_t>(range.rows()); ++r)
      std::copy_n(out->begin(), read_columns, out->begin() + static_cast<std::ptrdiff_t>(r * columns));
  }
  if (across) {
    for (std::size_t r = 0; r < static_cast<std::size_t>(range.rows()); ++r) {
      auto row = out->begin() + static_cast<std::ptrdiff_t>(r * columns);
      std::fill(row + 1, row + static_cast<std::ptrdiff_t>(columns), *row);
    }
  }
  return true;
}

}  // namespace sb::sheet::engine
