/*
 * Turns a cell's VARIANT into a number or a text. For a number the variant's type picks the path:
 * numeric types are taken directly, while a text goes to the host's unit conversion and, when that
 * refuses it, to a plain decimal reading. The caller's double is assigned only once a reading has
 * succeeded.
 */
#include "import/cell_values.h"

#include <cmath>
#include <cstdlib>

#include "app/host/host_api.h"
#include "base/text.h"
#include "com/bstr.h"

namespace {

CellReading HostNotation(const std::wstring& text, double& number, CellQuantity quantity) {
  ads_real value = 0.0;
  if (quantity == CellQuantity::Angle) {
    // With -1 the host reads in the drawing's current units. In decimal degrees the text "180"
    // comes back as 3.14159 and Radians, so it must not be converted again, unlike a numeric cell
    // holding 180.
    if (acdbAngToF(text.c_str(), -1, &value) != RTNORM || !std::isfinite(value)) return CellReading::None;
    number = value;
    return CellReading::Radians;
  }
  if (acdbDisToF(text.c_str(), -1, &value) != RTNORM || !std::isfinite(value)) return CellReading::None;
  number = value;
  return CellReading::Number;
}

// The leading decimal number as the C library reads it (the module runs
// with a decimal point for its numeric locale); nothing when the text does
// not start with one.
CellReading LeadingNumber(const std::wstring& text, double& number) {
  const std::string narrow = sb::ToUtf8(text);
  char* end = nullptr;
  const double value = std::strtod(narrow.c_str(), &end);
  // An unmoved `end` means no number was found; trailing characters are accepted, so "12 abc"
  // gives 12.
  if (end == narrow.c_str() || !std::isfinite(value)) return CellReading::None;
  number = value;
  return CellReading::Number;
}

CellReading Finite(double value, double& number) {
  if (!std::isfinite(value)) return CellReading::None;
  number = value;
  return CellReading::Number;
}

}  // namespace

CellReading CellToDouble(const VARIANT& value, double& number, CellQuantity quantity) {
  switch (value.vt) {
    case VT_R8: return Finite(value.dblVal, number);
    case VT_R4: return Finite(value.fltVal, number);
    case VT_I2: number = value.iVal; return CellReading::Number;
    case VT_I4: number = value.lVal; return CellReading::Number;
    case VT_BSTR: break;
    default: return CellReading::None;
  }
  const std::wstring text = value.bstrVal ? std::wstring(value.bstrVal, SysStringLen(value.bstrVal)) : L"";
  // The host goes first: in architectural units it reads "1'" as 12, where the decimal reading
  // would stop at the quote and give 1.
  if (const CellReading host = HostNotation(text, number, quantity); host != CellReading::None) return host;
  return LeadingNumber(text, number);
}

HRESULT CellToText(const VARIANT& value, std::wstring& text) {
  // A text is already what the conversion gives: copied once, not twice.
  if (value.vt == VT_BSTR) {
    text.assign(value.bstrVal ? value.bstrVal : L"", SysStringLen(value.bstrVal));
    return S_OK;
  }
  VARIANT converted;
  VariantInit(&converted);
  if (HRESULT hr = VariantChangeType(&converted, &value, 0, VT_BSTR); FAILED(hr)) return hr;
  text = converted.bstrVal ? std::wstring(converted.bstrVal, SysStringLen(converted.bstrVal)) : L"";
  (void)VariantClear(&converted);
  return S_OK;
}
