/*
 * Turns one cell's VARIANT into a double or a text. Numbers are chosen by the variant's type tag,
 * and texts go either to the host's unit parser or to the C library; the returned reading tells
 * the caller whether an angle is in radians already. A failed conversion leaves the caller's
 * output as it was.
 */
#include "import/cell_values.h"

#include <cstdlib>

#include "app/host/host_api.h"
#include "base/text.h"
#include "com/bstr.h"

namespace {

CellReading HostNotation(const std::wstring& text, double& number, CellQuantity quantity) {
  // The host fills a local, so a text it refuses cannot disturb `number`.
  ads_real value = 0.0;
  if (quantity == CellQuantity::Angle) {
    if (acdbAngToF(text.c_str(), -1, &value) != RTNORM) return CellReading::None;
    number = value;
    return CellReading::Radians;
  }
  if (acdbDisToF(text.c_str(), -1, &value) != RTNORM) return CellReading::None;
  number = value;
  return CellReading::Number;
}

}  // namespace

CellReading CellToDouble(const VARIANT& value, double& number, CellQuantity quantity) {
  switch (value.vt) {
    case VT_R8: number = value.dblVal; return CellReading::Number;
    case VT_R4: number = value.fltVal; return CellReading::Number;
    case VT_I2: number = value.iVal; return CellReading::Number;
    case VT_I4: number = value.lVal; return CellReading::Number;
    case VT_BSTR: break;
    default: return CellReading::None;
  }
  const std::wstring text = value.bstrVal ? std::wstring(value.bstrVal, SysStringLen(value.bstrVal)) : L"";
  // The search starts at index 1: 5'6" goes to the host, while a text whose only quote comes first
  // goes to atof. An empty text finds nothing and reads as 0.
  if (text.find(L'"', 1) != std::wstring::npos) return HostNotation(text, number, quantity);
  // The leading decimal number as the C library reads it; the module runs
  // with a decimal point for its numeric locale.
  number = std::atof(sb::ToUtf8(text).c_str());
  return CellReading::Number;
}

HRESULT CellToText(const VARIANT& value, std::wstring& text) {
  // A text is already what the conversion gives: copied once, not twice.
  if (value.vt == VT_BSTR) {
    text.assign(value.bstrVal ? value.bstrVal : L"", SysStringLen(value.bstrVal));
    return S_OK;
  }
  VARIANT converted;
  VariantInit(&converted);
  // On failure `converted` is still empty, so the early return has nothing to clear.
  if (HRESULT hr = VariantChangeType(&converted, &value, 0, VT_BSTR); FAILED(hr)) return hr;
  text = converted.bstrVal ? std::wstring(converted.bstrVal, SysStringLen(converted.bstrVal)) : L"";
  (void)VariantClear(&converted);
  return S_OK;
}
