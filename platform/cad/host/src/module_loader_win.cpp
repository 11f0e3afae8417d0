// Module loading through the Windows stand-in: LoadLibraryW runs the
// module's attach entry and refuses the module when attach answers FALSE.
#include "base/file_names.h"
#include "base/text.h"
#include "cad/host/module_loader.h"
#include "win/module.h"

namespace sb::cad::host {

sb::Result<LoadedModule> LoadModuleFile(const std::filesystem::path& file) {
  // A path with a folder part is taken as it stands by the loader.
  std::wstring name = sb::WideFromPath(file);
  HMODULE h = LoadLibraryW(name.c_str());
  if (!h) {
    DWORD code = GetLastError();
    if (code == ERROR_DLL_INIT_FAILED) return sb::Status::Error(L"the module refused to attach");
    if (code == ERROR_BAD_EXE_FORMAT) return sb::Status::Error(L"not a loadable module");
    if (code == ERROR_MOD_NOT_FOUND)
      return sb::Status::Error(L"not a loadable module (it or a library it needs cannot be found)");
    return sb::Status::Error(L"the module cannot be loaded (error " + std::to_wstring(code) + L")");
  }
  return LoadedModule{reinterpret_cast<void*>(h)};
}

void* ModuleSymbol(LoadedModule module, const char* name) {
  if (!module.handle) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(module.handle), name));
}

void FreeModule(LoadedModule module) {
  if (module.handle) FreeLibrary(reinterpret_cast<HMODULE>(module.handle));
}

}  // namespace sb::cad::host
