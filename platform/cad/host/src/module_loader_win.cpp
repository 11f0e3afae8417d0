// Module loading through the Windows stand-in: LoadLibraryW runs the
// module's attach entry and refuses the module when attach answers FALSE.
#include "base/file_names.h"
#include "base/text.h"
#include "cad/host/module_loader.h"
#include "win/module.h"

namespace cadhost {

LoadedModule LoadModuleFile(const std::filesystem::path& file, std::wstring& error) {
  // A path with a folder part is taken as it stands by the loader.
  std::wstring name = sb::WideFromPath(file);
  HMODULE h = LoadLibraryW(name.c_str());
  if (!h) {
    DWORD code = GetLastError();
    if (code == ERROR_DLL_INIT_FAILED)
      error = L"the module refused to attach";
    else if (code == ERROR_BAD_EXE_FORMAT)
      error = L"not a loadable module";
    else if (code == ERROR_MOD_NOT_FOUND)
      error = L"not a loadable module (it or a library it needs cannot be found)";
    else
      error = L"the module cannot be loaded (error " + std::to_wstring(code) + L")";
    return {};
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

}  // namespace cadhost
