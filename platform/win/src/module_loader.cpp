// LoadLibraryW and FreeLibrary: reference counts, attach and detach, exports.
#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <map>
#include <mutex>

#include "base/file_names.h"
#include "base/paths.h"
#include "base/text.h"
#include "base/trace.h"
#include "elf_reader.h"
#include "module_internal.h"

namespace sb::win {
namespace fs = std::filesystem;
namespace {

// Keeps the modules loaded at run time in a map keyed by handle and answers the Win32 module calls
// from it, with dlopen, dlsym and dladdr underneath. Load turns a name into a canonical path and
// passes it to LoadCode, whose handle is the object's base address, or to LoadData, whose handle
// is a tagged record pointer; FreeLibrary undoes either by handle. Modules the program was linked
// with start without a record, so lookups fall back to dladdr for them. One recursive mutex guards
// both maps and stays held while DllMain runs.
struct LoadedModule {
  void* dl = nullptr;  // null for a data module
  fs::path path;
  int references = 1;
  // Set by GetModuleHandleExW and not cleared again: FreeLibrary then keeps the record whatever
  // the count.
  bool pinned = false;
  bool attached = false;
  std::shared_ptr<const ResourceTable> resources;
  // Tells "not read yet" from "read, and there is no table"; both leave `resources` null.
  bool resources_read = false;
};

// Recursive, as Windows' loader lock is: an attach routinely loads another
// module (a resource module) and a detach frees it.
struct Loader {
  std::recursive_mutex mutex;
  std::map<HMODULE, std::unique_ptr<LoadedModule>> modules;
  // Resource tables of modules the program was linked with; never unloaded.
  std::map<HMODULE, std::shared_ptr<const ResourceTable>> linked_resources;
};

// Allocated once and not destroyed, so static destructors that free modules at exit still find the
// mutex and the maps.
Loader& TheLoader() {
  static Loader* loader = new Loader;
  return *loader;
}

// Bit 0 marks a data module. Code handles are page-aligned base addresses, so the bit is clear in
// them; a data handle must not be passed to dladdr or dlsym as an address.
bool IsDataHandle(HMODULE module) { return (reinterpret_cast<UINT_PTR>(module) & 1) != 0; }

HMODULE BaseOfAddress(const void* address) {
  Dl_info info{};
  if (!address || !dladdr(address, &info)) return nullptr;
  return static_cast<HMODULE>(info.dli_fbase);
}

// The dynamic section lies inside the object, so dladdr on its address gives the same base that
// the other lookups compare with. The link map's own load offset would not do: it is 0 for an
// executable linked at a fixed address.
HMODULE BaseOfHandle(void* dl) {
  link_map* map = nullptr;
  if (dlinfo(dl, RTLD_DI_LINKMAP, &map) != 0 || !map) return nullptr;
  return BaseOfAddress(map->l_ld);
}

// A code module's base given by a caller: the start of some mapped object.
bool IsModuleBase(HMODULE module) { return module && BaseOfAddress(module) == module; }

// A symbol of the module itself; dlsym also searches what the module links
// with, and Windows' exports are the module's own only.
void* OwnSymbol(void* dl, HMODULE base, const char* name) {
  void* symbol = dlsym(dl, name);
  return symbol && BaseOfAddress(symbol) == base ? symbol : nullptr;
}

// A dlopen handle for any code module; release with dlclose.
void* OpenHandleOf(HMODULE module) {
  // The running program cannot be reopened by its path as a library; a null name gives its handle.
  if (module == ExecutableBase()) return dlopen(nullptr, RTLD_LAZY);
  Dl_info info{};
  if (!dladdr(module, &info) || !info.dli_fname) return nullptr;
  // RTLD_NOLOAD only raises the count of an object already mapped, so asking for a handle cannot
  // load anything.
  return dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
}

// A module without its own DllMain counts as attached. OwnSymbol matters here: plain dlsym could
// return the DllMain of a library this module links with, which would then run for the wrong
// module.
BOOL CallDllMain(void* dl, HMODULE base, DWORD reason) {
  auto entry = reinterpret_cast<PDLLMAIN>(OwnSymbol(dl, base, "DllMain"));
  if (!entry) return TRUE;
  try {
    return entry(base, reason, nullptr);
  } catch (...) {
    std::fprintf(stderr, "sheetbond: DllMain of a module ended by an exception\n");
    return FALSE;
  }
}

HMODULE LoadData(const fs::path& file) {
  DWORD error = 0;
  auto table = ReadResourceFile(file, &error);
  // A file that merely has no resources still loads as a data module; ModuleResources reports the
  // lack later. Any other error fails the load.
  if (!table && error != ERROR_RESOURCE_DATA_NOT_FOUND) {
    SetLastError(error == ERROR_FILE_NOT_FOUND ? ERROR_MOD_NOT_FOUND : error);
    return nullptr;
  }
  auto record = std::make_unique<LoadedModule>();
  record->path = file;
  record->resources = std::move(table);
  record->resources_read = true;
  // The record's address is even, so setting bit 0 loses nothing and makes the handle unique while
  // the record lives. Loading the same file twice as data gives two records with two handles, each
  // freed on its own.
  auto handle = reinterpret_cast<HMODULE>(reinterpret_cast<UINT_PTR>(record.get()) | 1);
  TheLoader().modules.emplace(handle, std::move(record));
  return handle;
}

HMODULE LoadCode(const fs::path& file) {
  Loader& loader = TheLoader();
  for (auto& [handle, record] : loader.modules) {
    // Data records have a null `dl` and are passed over: a file open as data must still be mapped
    // when it is asked for as code.
    if (record->dl && record->path == file) {
      ++record->references;
      return handle;
    }
  }
  if (!IsElfFile(file)) {
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  void* dl = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!dl) {
    const char* why = dlerror();
    SB_TRACE("win", "LoadLibraryW %s: %s", file.c_str(), why ? why : "?");
    // A library the module needs is missing: Windows says "module not found".
    bool missing = why && std::strstr(why, "cannot open shared object file");
    SetLastError(missing ? ERROR_MOD_NOT_FOUND : ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  HMODULE base = BaseOfHandle(dl);
  if (auto it = loader.modules.find(base); it != loader.modules.end()) {  // same file by another path
    // dlopen raised its own count for an object that already has a record. Dropping that extra one
    // keeps the rule of one dlopen reference per record, which the single dlclose in FreeLibrary
    // relies on.
    dlclose(dl);
    ++it->second->references;
    return base;
  }
  auto record = std::make_unique<LoadedModule>();
  record->dl = dl;
  record->path = file;
  // The record goes in before DllMain runs, so an attach that asks for its own file or resources
  // finds it.
  loader.modules.emplace(base, std::move(record));
  if (!CallDllMain(dl, base, DLL_PROCESS_ATTACH)) {
    // A refused attach is still followed by a detach, as on Windows, and both must run before
    // dlclose unmaps the code.
    CallDllMain(dl, base, DLL_PROCESS_DETACH);
    loader.modules.erase(base);
    dlclose(dl);
    SetLastError(ERROR_DLL_INIT_FAILED);
    return nullptr;
  }
  // DllMain may have loaded or freed modules, this one included, so the record is looked up again.
  if (auto it = loader.modules.find(base); it != loader.modules.end()) it->second->attached = true;
  return base;
}

HMODULE Load(LPCWSTR name, DWORD flags, const void* caller) {
  constexpr DWORD kDataFlags =
      LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE | LOAD_LIBRARY_AS_IMAGE_RESOURCE;
  // The lookup is the same whatever search flags ask: one rule here.
  flags &= ~LOAD_WITH_ALTERED_SEARCH_PATH;
  if (!name || (flags & ~kDataFlags) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::lock_guard<std::recursive_mutex> hold(TheLoader().mutex);
  const bool data = (flags & kDataFlags) != 0;
  std::optional<fs::path> file;
  const std::wstring normalized = NormalizeModuleName(name);
  if (!data && normalized.find(L'/') == std::wstring::npos) {
    // Windows takes a module of that name already loaded before searching.
    for (auto& [handle, record] : TheLoader().modules)
      if (record->dl && EqualsNoCase(sb::WideFromPath(record->path.filename()), normalized)) file = record->path;
  }
  if (!file) file = ResolveModuleFile(name, caller);
  if (!file) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  std::error_code ec;
  fs::path canonical = fs::weakly_canonical(*file, ec);
  if (ec) canonical = *file;
  return data ? LoadData(canonical) : LoadCode(canonical);
}

}  // namespace

HMODULE ExecutableBase() {
  static const HMODULE base = [] {
    void* self = dlopen(nullptr, RTLD_LAZY);
    HMODULE b = self ? BaseOfHandle(self) : nullptr;
    if (self) dlclose(self);
    return b;
  }();
  return base;
}

// Tries the executable, then the records, then objects the program was linked with. A data handle
// without a record has no file.
std::optional<fs::path> ModuleFile(HMODULE module) {
  if (!module || module == ExecutableBase()) return ExecutablePath();
  {
    std::lock_guard<std::recursive_mutex> hold(TheLoader().mutex);
    auto it = TheLoader().modules.find(module);
    if (it != TheLoader().modules.end()) return it->second->path;
  }
  if (IsDataHandle(module) || !IsModuleBase(module)) return std::nullopt;
  Dl_info info{};
  if (!dladdr(module, &info) || !info.dli_fname || !*info.dli_fname) return std::nullopt;
  std::error_code ec;
  return fs::weakly_canonical(fs::path(info.dli_fname), ec);
}

// Caches failures as well as tables, so a file without resources is read once. Whatever stopped
// the read, the caller gets ERROR_RESOURCE_DATA_NOT_FOUND; *error is left untouched on success.
std::shared_ptr<const ResourceTable> ModuleResources(HMODULE module, DWORD* error) {
  if (!module) module = ExecutableBase();
  Loader& loader = TheLoader();
  std::lock_guard<std::recursive_mutex> hold(loader.mutex);
  if (auto it = loader.modules.find(module); it != loader.modules.end()) {
    LoadedModule& record = *it->second;
    if (!record.resources_read) {
      DWORD read_error = 0;
      record.resources = ReadResourceFile(record.path, &read_error);
      record.resources_read = true;
    }
    if (!record.resources) *error = ERROR_RESOURCE_DATA_NOT_FOUND;
    return record.resources;
  }
  if (auto it = loader.linked_resources.find(module); it != loader.linked_resources.end()) {
    if (!it->second) *error = ERROR_RESOURCE_DATA_NOT_FOUND;
    return it->second;
  }
  // ModuleFile locks the same mutex again, which works only because it is recursive.
  auto file = IsDataHandle(module) ? std::nullopt : ModuleFile(module);
  if (!file) {
    *error = ERROR_MOD_NOT_FOUND;
    return nullptr;
  }
  DWORD read_error = 0;
  auto table = ReadResourceFile(*file, &read_error);
  loader.linked_resources[module] = table;
  if (!table) *error = ERROR_RESOURCE_DATA_NOT_FOUND;
  return table;
}

}  // namespace sb::win

using namespace sb::win;
using sb::EqualsNoCase;
using sb::ExecutablePath;
namespace fs = std::filesystem;

// The return address has to be taken in the exported function itself; inside Load it would point
// into this library, and the wrong folder would be searched.
HMODULE LoadLibraryW(LPCWSTR file_name) { return Load(file_name, 0, __builtin_return_address(0)); }

HMODULE LoadLibraryExW(LPCWSTR file_name, HANDLE, DWORD flags) {
  return Load(file_name, flags, __builtin_return_address(0));
}

BOOL FreeLibrary(HMODULE module) {
  Loader& loader = TheLoader();
  std::lock_guard<std::recursive_mutex> hold(loader.mutex);
  auto it = loader.modules.find(module);
  if (it == loader.modules.end()) {
    if (!IsDataHandle(module) && IsModuleBase(module)) return TRUE;  // linked with: stays
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  LoadedModule& record = *it->second;
  if (--record.references > 0 || record.pinned) {
    // A pinned module's count is put back to 1, so surplus frees cannot drive it to zero or below.
    if (record.references < 1) record.references = 1;
    return TRUE;
  }
  // Copied out because erasing the map entry destroys the record, while dlclose has to come after
  // both the detach and the erase.
  void* dl = record.dl;
  if (dl && record.attached) CallDllMain(dl, module, DLL_PROCESS_DETACH);
  loader.modules.erase(module);  // the detach may have changed the map: look again
  if (dl) dlclose(dl);
  return TRUE;
}

// Looks only among the module's own symbols, by name or by ordinal. Data modules have no code
// mapped and are refused.
FARPROC GetProcAddress(HMODULE module, LPCSTR proc_name) {
  if (!module) module = ExecutableBase();
  if (IsDataHandle(module) || !IsModuleBase(module)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  if (!proc_name) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  void* dl = OpenHandleOf(module);
  if (!dl) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  void* symbol = nullptr;
  // A pointer value below 0x10000 is an ordinal, not a string, and must not be read as one.
  if (IS_INTRESOURCE(proc_name)) {
    const auto ordinal = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(proc_name));
    auto* table = static_cast<const SbOrdinalEntry*>(OwnSymbol(dl, module, "SbOrdinalTable"));
    // An entry with ordinal 0 ends the table, so 0 cannot be asked for. The entry gives a symbol
    // name, which is then looked up like any other.
    for (int i = 0; table && ordinal != 0 && i < 0x10000 && table[i].ordinal != 0; ++i) {
      if (table[i].ordinal == ordinal && table[i].symbol) {
        symbol = OwnSymbol(dl, module, table[i].symbol);
        break;
      }
    }
  } else {
    symbol = OwnSymbol(dl, module, proc_name);
  }
  // Gives back only the reference OpenHandleOf took; the module stays mapped through its earlier
  // ones, so `symbol` remains valid.
  dlclose(dl);
  if (!symbol) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(symbol);
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size) {
  auto file = ModuleFile(module);
  if (!file) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  if (!buffer || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  const std::wstring text = sb::WideFromPath(*file);
  if (text.size() >= size) {
    std::wmemcpy(buffer, text.data(), size - 1);
    buffer[size - 1] = L'\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::wmemcpy(buffer, text.data(), text.size() + 1);
  return static_cast<DWORD>(text.size());
}

namespace {

struct NameSearch {
  std::wstring wanted;  // a file name, or a full path when it has a folder part
  bool full_path;
  HMODULE found = nullptr;
};

int MatchLoadedObject(dl_phdr_info* info, size_t, void* data) {
  auto* search = static_cast<NameSearch*>(data);
  if (!info->dlpi_name || !*info->dlpi_name) return 0;  // the executable, handled apart
  std::error_code ec;
  fs::path file = fs::weakly_canonical(fs::path(info->dlpi_name), ec);
  std::wstring candidate = sb::WideFromPath(search->full_path ? file : file.filename());
  if (!EqualsNoCase(candidate, search->wanted)) return 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    if (info->dlpi_phdr[i].p_type == PT_LOAD) {
      search->found = BaseOfAddress(reinterpret_cast<void*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr));
      return 1;
    }
  }
  return 0;
}

}  // namespace

HMODULE GetModuleHandleW(LPCWSTR module_name) {
  if (!module_name) return ExecutableBase();
  NameSearch search;
  search.wanted = NormalizeModuleName(module_name);
  search.full_path = search.wanted.find(L'/') != std::wstring::npos;
  if (search.full_path) {
    std::error_code ec;
    search.wanted = sb::WideFromPath(fs::weakly_canonical(fs::absolute(sb::PathFromWide(search.wanted), ec), ec));
  }
  // Programs here have no ".exe": the executable also answers to its name as given.
  const fs::path exe = ExecutablePath();
  const std::wstring exe_name = sb::WideFromPath(search.full_path ? exe : exe.filename());
  if (EqualsNoCase(exe_name, search.wanted) || EqualsNoCase(exe_name, module_name)) return ExecutableBase();
  dl_iterate_phdr(MatchLoadedObject, &search);
  if (!search.found) SetLastError(ERROR_MOD_NOT_FOUND);
  return search.found;
}

BOOL GetModuleHandleExW(DWORD flags, LPCWSTR module_name, HMODULE* module) {
  if (!module) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *module = nullptr;
  // With the from-address flag, `module_name` is not text but an address inside the wanted module.
  HMODULE found = (flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) ? BaseOfAddress(module_name)
                                                                    : GetModuleHandleW(module_name);
  if (!found) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  Loader& loader = TheLoader();
  std::lock_guard<std::recursive_mutex> hold(loader.mutex);
  // Only modules with a record are counted or pinned; for the others the handle alone is returned.
  if (auto it = loader.modules.find(found); it != loader.modules.end()) {
    if (flags & GET_MODULE_HANDLE_EX_FLAG_PIN) it->second->pinned = true;
    else if (!(flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT)) ++it->second->references;
  }
  *module = found;
  return TRUE;
}
