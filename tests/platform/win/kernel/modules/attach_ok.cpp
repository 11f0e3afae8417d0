// A module whose attach succeeds; it also reports its own file name.
#include <string>

#include "module_log.h"
#include "win/windows.h"

extern "C" BOOL DllMain(HINSTANCE, DWORD reason, LPVOID) {
  ModuleLog("ok", reason == DLL_PROCESS_ATTACH ? "attach" : reason == DLL_PROCESS_DETACH ? "detach" : "other");
  return TRUE;
}

// The module's own path, found from an address inside it.
extern "C" __attribute__((visibility("default"))) DWORD SbTestOwnPath(wchar_t* buffer, DWORD size) {
  HMODULE self = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&SbTestOwnPath), &self))
    return 0;
  return GetModuleFileNameW(self, buffer, size);
}

// Loads a module by name as code in this module would (the lookup starts
// beside this module). Not a tail call: that would make the caller of this
// function the one LoadLibraryW sees.
extern "C" __attribute__((visibility("default"))) HMODULE SbTestLoadFromHere(const wchar_t* name) {
  HMODULE volatile module = LoadLibraryW(name);
  return module;
}

// Exports by ordinal: 14 and 2.
extern "C" __attribute__((visibility("default"))) int SbTestFourteen() { return 14; }
extern "C" __attribute__((visibility("default"))) int SbTestTwo() { return 2; }
extern "C" __attribute__((visibility("default"))) const SbOrdinalEntry SbOrdinalTable[] = {
    {14, "SbTestFourteen"}, {2, "SbTestTwo"}, {7, "SbTestNotThere"}, {0, nullptr}};
