// Test build of the module only ("sbond17t.arx"): the product's objects and
// this file. It puts handlers of the test's own in the dispatcher's table, in
// place of keywords whose work is not in this module yet, so that every
// failure the command wrapper reports can be caused from a script:
//   Export, Export2   print that they ran, and whether the resource module
//                     is current;
//   Import            a member call through an empty pointer;
//   Options           a server exception with error number 5;
//   Connect           a framework OLE failure 0x80020005;
//   Import2           a framework dispatch failure;
//   Disconnect        any other exception.
// The command "sbkwtest" runs the keyword prompt and prints its answer;
// "sbfakeexcel" registers a refusing server of the test's own as the running
// spreadsheet application (its every call fails with error number 5), and
// "sbfakeraise" makes every COM failure raise an exception of another kind,
// for the test command's wrapper.
#include <stdexcept>

#include "app/arx_app.h"
#include "app/host/host_api.h"
#include "app/keyword_dispatcher.h"
#include "res/resource_scope.h"
#include "com/com.h"
#include "com/ole_exception.h"
#include "com/running_object_table.h"
#include "excel/excel_call.h"
#include "excel/excel_objects.h"

namespace {

bool Ran(const wchar_t* keyword) {
  bool current = acDocManager->currentResourceHandle() == GetArxApp()->m_hResource;
  (void)acutPrintf(L"\nTEST: %s ran, resource module %s", keyword, current ? L"current" : L"not current");
  return true;
}

// A server that refuses every call with its error number 5.
class RefusingServer : public IDispatch {
 public:
  // Answers every interface, the application's too.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** ppv) override {
    *ppv = this;
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO* excep,
                                   UINT*) override {
    excep->wCode = 5;
    excep->bstrSource = SysAllocString(L"TestServer");
    excep->bstrDescription = SysAllocString(L"Refused with number 5.");
    return DISP_E_EXCEPTION;
  }
};

bool EmptyPointer() {
  WorkbookPtr none;
  none.Activate();
  return true;
}

bool ServerException() {
  RefusingServer server;
  CallMember(&server, xl::Activate, nullptr);
  return true;
}

bool OleFailure() { AfxThrowOleException(static_cast<SCODE>(0x80020005)); }
bool DispatchFailure() { AfxThrowOleDispatchException(7, L"The member refused."); }
bool OtherFailure() { throw std::runtime_error("not a COM failure"); }

void KeywordTestCommand() {
  ResourceScope resources;
  bool answer = false;
  try {
    answer = DispatchKeyword();
  } catch (...) {
  }
  (void)acutPrintf(L"\nTEST: dispatcher answered %s", answer ? L"true" : L"false");
}

RefusingServer theRefusingServer;
// Revoked when the module unloads: the running object table must not keep a
// pointer into a module that is no longer mapped.
DWORD theRefusingServerCookie = 0;

void FakeExcelCommand() {
  constexpr CLSID kExcelClass = {0x00024500, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  HRESULT hr = RegisterActiveObject(&theRefusingServer, kExcelClass, ACTIVEOBJECT_STRONG, &theRefusingServerCookie);
  (void)acutPrintf(L"\nTEST: refusing server registered: %s", SUCCEEDED(hr) ? L"yes" : L"no");
}

[[noreturn]] void RaiseOtherKind(HRESULT, IErrorInfo* info) {
  if (info) info->Release();
  throw std::runtime_error("not a COM failure");
}

void FakeRaiseCommand() { _set_com_error_handler(&RaiseOtherKind); }

constexpr const wchar_t* kTestGroup = L"SheetbondTest";

struct Install {
  Install() {
    (void)SetKeywordHandler(L"Export", [] { return Ran(L"Export"); });
    (void)SetKeywordHandler(L"Export2", [] { return Ran(L"Export2"); });
    (void)SetKeywordHandler(L"Import", &EmptyPointer);
    (void)SetKeywordHandler(L"Options", &ServerException);
    (void)SetKeywordHandler(L"Connect", &OleFailure);
    (void)SetKeywordHandler(L"Import2", &DispatchFailure);
    (void)SetKeywordHandler(L"Disconnect", &OtherFailure);
    if (AcEdCommandStack* stack = AcEdCommandStack::cast(acrxSysRegistry()->at(L"ACAD_REGISTERED_COMMANDS"))) {
      (void)stack->addCommand(kTestGroup, L"sbkwtest", L"sbkwtest", ACRX_CMD_MODAL, &KeywordTestCommand);
      (void)stack->addCommand(kTestGroup, L"sbfakeexcel", L"sbfakeexcel", ACRX_CMD_MODAL, &FakeExcelCommand);
      (void)stack->addCommand(kTestGroup, L"sbfakeraise", L"sbfakeraise", ACRX_CMD_MODAL, &FakeRaiseCommand);
    }
  }
  ~Install() {
    if (theRefusingServerCookie != 0) (void)RevokeActiveObject(theRefusingServerCookie, nullptr);
    _set_com_error_handler(nullptr);
    if (AcEdCommandStack* stack = AcEdCommandStack::cast(acrxSysRegistry()->at(L"ACAD_REGISTERED_COMMANDS")))
      (void)stack->removeGroup(kTestGroup);
  }
} install;

}  // namespace
