// The module's exports: the host's two entry points and the attach and detach
// of the module file.

#include "app/host/host_api.h"
#include "app/module_attach.h"
#include "app/sbond_app.h"

extern "C" {

AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId) {
  // Nothing may leave an entry point; this is the last guard.
  try {
    return GetArxApp()->DispatchAppMessage(msg, appId);
  } catch (...) {
    return AcRx::kRetError;
  }
}

int acrxGetApiVersion() { return kAcrxApiVersion; }

BOOL DllMain(HINSTANCE self, DWORD reason, LPVOID) {
  try {
    if (reason == DLL_PROCESS_ATTACH) return AttachModule(self);
    if (reason == DLL_PROCESS_DETACH) DetachModule();
    return TRUE;
  } catch (...) {
    return FALSE;
  }
}

}  // extern "C"
