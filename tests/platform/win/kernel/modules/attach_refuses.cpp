// A module whose attach answers FALSE: it must never stay loaded.
#include "module_log.h"
#include "win/windows.h"

extern "C" BOOL DllMain(HINSTANCE, DWORD reason, LPVOID) {
  ModuleLog("refuses", reason == DLL_PROCESS_ATTACH ? "attach" : reason == DLL_PROCESS_DETACH ? "detach" : "other");
  return reason == DLL_PROCESS_ATTACH ? FALSE : TRUE;
}

extern "C" __attribute__((visibility("default"))) int SbTestRefuserExport() { return 1; }
