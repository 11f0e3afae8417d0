// The test module: publishes the type library of ITestCalc, with the proxy
// another apartment uses to call it.
#include "com/dispatch_call.h"
#include "com/marshal.h"
#include "test_calc.h"

namespace {

// Turns each vtable call into an IDispatch call by DISPID on the object that dispatch() returns.
// The numbers must match those in Library(), or a call would reach another member.
class TestCalcProxy final : public sb::com::DispatchInterfaceProxy<ITestCalc> {
 public:
  using DispatchInterfaceProxy::DispatchInterfaceProxy;
  // Library() names this as the interface's proxy factory. The cast matters: ppv loses the type,
  // and the caller reads it back as an ITestCalc pointer.
  static HRESULT Make(IDispatch* dispatch, void** ppv) {
    *ppv = static_cast<ITestCalc*>(new TestCalcProxy(dispatch));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Add(LONG a, LONG b, LONG* sum) override {
    // The wide string holds one type code per argument, in parameter order, so it changes together
    // with the arguments after it.
    return _com_dispatch_raw_method(dispatch(), 1, DISPATCH_METHOD, VT_I4, sum, L"\x0003\x0003", a, b);
  }
  HRESULT STDMETHODCALLTYPE get_Name(BSTR* name) override {
    return _com_dispatch_raw_propget(dispatch(), 2, VT_BSTR, name);
  }
  HRESULT STDMETHODCALLTYPE put_Name(BSTR name) override {
    return _com_dispatch_raw_propput(dispatch(), 2, VT_BSTR, name);
  }
  HRESULT STDMETHODCALLTYPE Fail() override {
    // No result and no arguments: VT_EMPTY with null pointers.
    return _com_dispatch_raw_method(dispatch(), 3, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr);
  }
  HRESULT STDMETHODCALLTYPE Scale(double factor, VARIANT item, VARIANT* out) override {
    // The VARIANT is handed over by address while the double goes by value.
    return _com_dispatch_raw_method(dispatch(), 4, DISPATCH_METHOD, VT_VARIANT, out, L"\x0005\x000C", factor, &item);
  }
};

const sb::com::TypeLibDescription& Library() {
  using sb::com::Member;
  // Built once, on the first call, so later calls return the same object. Member order counts: the
  // tests find Add at index 0 and put_Name at index 2.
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
                                                            {L"factor", L"item", L"out"})},
                      .proxy = &TestCalcProxy::Make}},
      .classes = {{.clsid = CLSID_TestCalc,
                   .name = L"TestCalc",
                   .helpString = L"TestCalc Class",
                   .defaultInterface = IID_ITestCalc}}};
  return library;
}

}  // namespace

SB_EXPORT_TYPELIB(Library)
