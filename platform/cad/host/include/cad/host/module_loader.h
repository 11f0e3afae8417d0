#pragma once
// How the host maps a module file into the process: the Windows stand-in's
// LoadLibraryW / GetProcAddress / FreeLibrary when the build has it (so the
// module's attach entry runs), otherwise the system's loader directly.
#include <filesystem>
#include <string>

#include "base/status.h"

namespace sb::cad::host {

struct LoadedModule {
  void* handle = nullptr;  // HMODULE or the system loader's handle
  explicit operator bool() const { return handle != nullptr; }
};

// The module, or the reason: "the module refused to attach", "not a
// loadable module: <loader message>".
sb::Result<LoadedModule> LoadModuleFile(const std::filesystem::path& file);
void* ModuleSymbol(LoadedModule module, const char* name);
void FreeModule(LoadedModule module);

}  // namespace sb::cad::host
