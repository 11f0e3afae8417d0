// Module loading through the system's loader (used while the build has no
// Windows module stand-in).
#include <dlfcn.h>

#include "base/text.h"
#include "cad/host/module_loader.h"

namespace cadhost {

LoadedModule LoadModuleFile(const std::filesystem::path& file, std::wstring& error) {
  void* h = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    const char* why = dlerror();
    error = L"not a loadable module: " + sb::FromUtf8(why ? why : "unknown reason");
    return {};
  }
  return LoadedModule{h};
}

void* ModuleSymbol(LoadedModule module, const char* name) {
  return module.handle ? dlsym(module.handle, name) : nullptr;
}

void FreeModule(LoadedModule module) {
  if (module.handle) dlclose(module.handle);
}

}  // namespace cadhost
