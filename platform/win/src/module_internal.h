#pragma once
// What the resource and version sources need of the module loader.
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "resource_table.h"

namespace sb::win {

// Windows' spelling rules for a module name: "\\" as "/", ".dll" added to a
// name without extension, a trailing dot dropped.
std::wstring NormalizeModuleName(std::wstring_view name);

// The folder of libsb_win.so: where the platform's own modules live.
std::filesystem::path PlatformLibraryFolder();

// The executable's HMODULE (its base address).
HMODULE ExecutableBase();

// LoadLibraryW's file lookup (see win/module.h) for a name given by code at
// `caller` (an address inside the calling module). Null when no file matches.
std::optional<std::filesystem::path> ResolveModuleFile(std::wstring_view name, const void* caller);

// The file behind a module handle (null: the executable).
std::optional<std::filesystem::path> ModuleFile(HMODULE module);

// Reads and checks the resource table of a file; null with *error set
// (ERROR_FILE_NOT_FOUND, ERROR_BAD_EXE_FORMAT, ERROR_RESOURCE_DATA_NOT_FOUND).
std::shared_ptr<const ResourceTable> ReadResourceFile(const std::filesystem::path& file, DWORD* error);

// The resource table of a loaded module (null: the executable), read once
// and kept until the module is freed. Null with *error set.
std::shared_ptr<const ResourceTable> ModuleResources(HMODULE module, DWORD* error);

}  // namespace sb::win
