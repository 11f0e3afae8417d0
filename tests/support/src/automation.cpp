/*
 * Calls members of an automation object late bound, by dispatch id, and turns unexpected outcomes
 * into test failures. Invoke does the raw call and hands back the result code with any error
 * details, so a caller can examine a refusal; Get, Put and Method go through it and expect S_OK.
 * Object and Cell build on Get to step from one object to the next.
 */
#include "testsupport/automation.h"

#include "sheet/engine/ids.h"

namespace sb::test {

using namespace sb::sheet::engine;

_variant_t Missing() {
  _variant_t v;
  v.vt = VT_ERROR;
  v.scode = DISP_E_PARAMNOTFOUND;
  return v;
}

Answer Invoke(IDispatch* object, DISPID id, WORD kind, std::vector<_variant_t> args) {
  Answer a;
  // Automation takes arguments last first, so Cell(sheet, 2, 3) sends {3, 2}. The copies are
  // shallow: args still owns the strings and objects and must outlive the call.
  std::vector<VARIANT> packed(args.rbegin(), args.rend());
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS params{packed.data(), nullptr, static_cast<UINT>(packed.size()), 0};
  if (kind == DISPATCH_PROPERTYPUT && !packed.empty()) {
    // The value is the last declared argument, so rgvarg[0], and named.
    params.rgdispidNamedArgs = &put;
    params.cNamedArgs = 1;
  }
  EXCEPINFO excep{};
  a.hr = object->Invoke(id, IID_NULL, 0, kind, &params, kind == DISPATCH_PROPERTYPUT ? nullptr : &a.value, &excep,
                        &a.arg_err);
  if (a.hr == DISP_E_EXCEPTION) {
    a.source = excep.bstrSource ? excep.bstrSource : L"";
    a.description = excep.bstrDescription ? excep.bstrDescription : L"";
    a.scode = excep.scode;
  }
  // The caller owns these strings once the call returns, so they are freed after being copied;
  // SysFreeString accepts null.
  SysFreeString(excep.bstrSource);
  SysFreeString(excep.bstrDescription);
  SysFreeString(excep.bstrHelpFile);
  return a;
}

_variant_t Get(IDispatch* object, DISPID id, std::vector<_variant_t> args) {
  Answer a = Invoke(object, id, DISPATCH_PROPERTYGET, std::move(args));
  EXPECT_EQ(a.hr, S_OK) << "get of member 0x" << std::hex << id << ": "
                        << std::string(a.description.begin(), a.description.end());
  return a.value;
}

IDispatchPtr Object(IDispatch* object, DISPID id, std::vector<_variant_t> args) {
  _variant_t v = Get(object, id, std::move(args));
  EXPECT_EQ(v.vt, VT_DISPATCH) << "member 0x" << std::hex << id;
  // A value of another type fails the test but yields an empty pointer, so callers can check it
  // before going on.
  return v.vt == VT_DISPATCH ? IDispatchPtr(v.pdispVal) : IDispatchPtr();
}

void Put(IDispatch* object, DISPID id, _variant_t value, std::vector<_variant_t> args) {
  args.push_back(std::move(value));
  Answer a = Invoke(object, id, DISPATCH_PROPERTYPUT, std::move(args));
  EXPECT_EQ(a.hr, S_OK) << "put of member 0x" << std::hex << id << ": "
                        << std::string(a.description.begin(), a.description.end());
}

_variant_t Method(IDispatch* object, DISPID id, std::vector<_variant_t> args) {
  Answer a = Invoke(object, id, DISPATCH_METHOD, std::move(args));
  EXPECT_EQ(a.hr, S_OK) << "method 0x" << std::hex << id << ": "
                        << std::string(a.description.begin(), a.description.end());
  return a.value;
}

std::wstring Text(const _variant_t& v) {
  EXPECT_EQ(v.vt, VT_BSTR);
  // Taking the length from the BSTR keeps embedded nulls; a null BSTR counts as empty text.
  return v.vt == VT_BSTR && v.bstrVal ? std::wstring(v.bstrVal, SysStringLen(v.bstrVal)) : std::wstring();
}

IDispatchPtr Cell(IDispatch* sheet, long row, long column) {
  IDispatchPtr cells = Object(sheet, dispid::kCells);
  if (!cells) return {};
  return Object(cells, dispid::kItem, {_variant_t(static_cast<LONG>(row)), _variant_t(static_cast<LONG>(column))});
}

}  // namespace sb::test
