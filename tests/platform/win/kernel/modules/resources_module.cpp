// A resource-only module: no code of its own beyond its resource table, like
// a satellite resource module.
#include "module_log.h"
#include "win/windows.h"

extern "C" BOOL DllMain(HINSTANCE, DWORD reason, LPVOID) {
  ModuleLog("res", reason == DLL_PROCESS_ATTACH ? "attach" : reason == DLL_PROCESS_DETACH ? "detach" : "other");
  return TRUE;
}
