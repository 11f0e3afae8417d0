// The test module: publishes the type library of ITestCalc.
#include "test_calc.h"

namespace {

// Built on the first call and kept until the program ends, so the returned reference stays valid
// and every caller shares one description.
const sb::com::TypeLibDescription& Library() {
  using sb::com::Member;
  // Name is listed twice under id 2, once to read and once to write, because the two accessors
  // form one property. Parameter names follow the order of the C++ parameters. The class refers to
  // its default interface by IID, which must match an entry in the interface list.
  static const sb::com::TypeLibDescription library{
      .libid = LIBID_TestCalcLib,
      .name = L"TestCalcLib",
      .helpString = L"TestCalc 1.0 Type Library",
      .lcid = 1033,
      .imports = {LIBID_stdole},
      .interfaces = {{.iid = IID_ITestCalc,
                      .name = L"ITestCalc",
                      .helpString = L"ITestCalc Interface",
                      .members = {Member<&ITestCalc::Add>(L"Add", 1, L"method Add", INVOKE_FUNC, {L"a", L"b", L"sum"}),
                                  Member<&ITestCalc::get_Name>(L"Name", 2, nullptr, INVOKE_PROPERTYGET),
                                  Member<&ITestCalc::put_Name>(L"Name", 2, nullptr, INVOKE_PROPERTYPUT, {L"name"}),
                                  Member<&ITestCalc::Fail>(L"Fail", 3, L"method Fail"),
                                  Member<&ITestCalc::Scale>(L"Scale", 4, nullptr, INVOKE_FUNC,
                                                            {L"factor", L"item", L"out"})}}},
      .classes = {{.clsid = CLSID_TestCalc,
                   .name = L"TestCalc",
                   .helpString = L"TestCalc Class",
                   .defaultInterface = IID_ITestCalc}}};
  return library;
}

}  // namespace

SB_EXPORT_TYPELIB(Library)
