#pragma once
// Calls into automation objects as the module makes them: IDispatch::Invoke
// by member id, arguments in declared order (packed in reverse), a put's
// value as the named DISPID_PROPERTYPUT, left-out arguments as the missing
// marker. Works the same on the engine's objects and on proxies of them.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "com/com_ptr.h"
#include "com/dispatch.h"
#include "com/variant_t.h"

namespace sb::test {

struct Answer {
  HRESULT hr = E_FAIL;
  _variant_t value;
  // Filled for DISP_E_EXCEPTION.
  std::wstring source, description;
  SCODE scode = 0;
  UINT arg_err = ~0u;
};

// The missing marker: VT_ERROR holding DISP_E_PARAMNOTFOUND.
_variant_t Missing();

Answer Invoke(IDispatch* object, DISPID id, WORD kind, std::vector<_variant_t> args = {});

// Successful calls; a failure is a test failure (the answer's hr is checked
// by the caller's ASSERT on the returned object where it matters).
_variant_t Get(IDispatch* object, DISPID id, std::vector<_variant_t> args = {});
IDispatchPtr Object(IDispatch* object, DISPID id, std::vector<_variant_t> args = {});
void Put(IDispatch* object, DISPID id, _variant_t value, std::vector<_variant_t> args = {});
_variant_t Method(IDispatch* object, DISPID id, std::vector<_variant_t> args = {});

std::wstring Text(const _variant_t& v);  // a VT_BSTR's text

// Worksheet objects: the cell (row, column) of a sheet through Cells.Item.
IDispatchPtr Cell(IDispatch* sheet, long row, long column);

}  // namespace sb::test
