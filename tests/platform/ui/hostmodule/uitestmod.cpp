// A tiny application module for the framework's host tests: the command
// "uidlg" runs the framework's test dialog (template 200 of sbuitest_res.dll
// beside the module) and prints what it returned.
#include <string>

#include "cad/accmd.h"
#include "cad/adslib.h"
#include "cad/rxapp.h"
#include "cad/rxregistry.h"
#include "framework/afxwin.h"
#include "framework/host_backend.h"

namespace {

// Loading the module loads the resource library into g_resources, installs the host backend and
// registers the command. Each run of the command makes that library the current resource handle,
// runs the dialog modally, puts the earlier handle back and prints the result with the dialog's
// members. Unloading removes the command before it frees the library the command draws on.
HMODULE g_resources = nullptr;

class CHostTestDialog : public CAcUiDialog {
 public:
  CHostTestDialog() : CAcUiDialog(200) {}
  int radio = 0;
  int flag = 0;
  int number = 5;
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Radio(dx, 100, radio);
    DDX_Check(dx, 110, flag);
    DDX_Text(dx, 120, number);
    // Comes after DDX_Text so that it checks the number just read: 0 is refused, 1 and 65536 pass.
    DDV_MinMaxInt(dx, number, 1, 65536);
  }
};

void ShowDialog() {
  HINSTANCE before = AfxGetResourceHandle();
  AfxSetResourceHandle(g_resources);
  CHostTestDialog dlg;
  INT_PTR result = dlg.DoModal();
  AfxSetResourceHandle(before);
  // After a cancel this prints result 2 with the starting values 0, 0 and 5.
  acutPrintf(L"UITEST: result %d radio %d flag %d number %d\n", static_cast<int>(result), dlg.radio, dlg.flag,
             dlg.number);
}

AcEdCommandStack* Commands() {
  return AcEdCommandStack::cast(acrxSysRegistry()->at(L"ACAD_REGISTERED_COMMANDS"));
}

std::wstring BesideThisModule(const wchar_t* name) {
  HMODULE self = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&ShowDialog), &self);
  wchar_t path[1024];
  DWORD n = GetModuleFileNameW(self, path, 1024);
  std::wstring folder(path, n);
  // Keeps the last slash; with no slash, npos + 1 wraps to 0 and the whole path goes, leaving the
  // bare name.
  folder.erase(folder.find_last_of(L'/') + 1);
  return folder + name;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int acrxGetApiVersion() { return 0x110000; }

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId) {
  switch (msg) {
    case AcRx::kInitAppMsg:
      acrxUnlockApplication(appId);
      g_resources = LoadLibraryW(BesideThisModule(L"sbuitest_res.dll").c_str());
      // Fails before the command is registered, so it cannot run without its template.
      if (!g_resources) return AcRx::kRetError;
      sb::ui::InstallHostBackend();
      Commands()->addCommand(L"UITEST", L"uidlg", L"uidlg", ACRX_CMD_MODAL, ShowDialog, nullptr, -1, nullptr, nullptr);
      break;
    case AcRx::kUnloadAppMsg:
      Commands()->removeGroup(L"UITEST");
      if (g_resources) FreeLibrary(g_resources);
      g_resources = nullptr;
      break;
    default:
      break;
  }
  return AcRx::kRetOK;
}
