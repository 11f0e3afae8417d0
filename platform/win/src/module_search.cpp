// Where LoadLibraryW finds a module file by name.
#include <dlfcn.h>

#include <cwchar>
#include <string>

#include "base/file_names.h"
#include "base/paths.h"
#include "base/text.h"
#include "elf_reader.h"
#include "module_internal.h"

namespace sb::win {
namespace fs = std::filesystem;
namespace {

// Finds the file behind a module name and reads the resource table out of a module file.
// ResolveModuleFile normalizes the name, then looks either at the path it spells out or in the
// caller's folder followed by the platform library's, with FindIgnoringCase making each attempt.
// The Windows and system directory calls both report that same platform folder.
bool IsFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

// Windows file names ignore case: an exact match first, then any spelling.
std::optional<fs::path> FindIgnoringCase(const fs::path& file) {
  if (IsFile(file)) return file;
  std::error_code ec;
  const std::wstring wanted = sb::WideFromPath(file.filename());
  fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (EqualsNoCase(sb::WideFromPath(entry.path().filename()), wanted) && IsFile(entry.path())) return entry.path();
  }
  return std::nullopt;
}

fs::path FolderOfAddress(const void* address) {
  Dl_info info{};
  if (!address || !dladdr(address, &info)) return {};
  // The loader may know the executable by an empty or relative name, so its folder comes from
  // ExecutablePath.
  if (info.dli_fbase == ExecutableBase()) return ExecutablePath().parent_path();
  if (!info.dli_fname || !*info.dli_fname) return {};
  std::error_code ec;
  return fs::absolute(fs::path(info.dli_fname), ec).parent_path();
}

}  // namespace

// Windows' name rules before the lookup: "\" separates folders, a name
// without an extension means a .dll, and a trailing dot means "no extension".
std::wstring NormalizeModuleName(std::wstring_view name) {
  // Only the part after the last slash decides: "lib.d\\foo" becomes "lib.d/foo.dll", and "foo."
  // becomes "foo".
  std::wstring n(name);
  for (wchar_t& c : n)
    if (c == L'\\') c = L'/';
  size_t slash = n.rfind(L'/');
  std::wstring_view base = slash == std::wstring::npos ? std::wstring_view(n) : std::wstring_view(n).substr(slash + 1);
  if (!base.empty() && base.back() == L'.') n.pop_back();
  else if (base.find(L'.') == std::wstring_view::npos && !base.empty()) n += L".dll";
  return n;
}

fs::path PlatformLibraryFolder() {
  static const fs::path folder = FolderOfAddress(reinterpret_cast<const void*>(&PlatformLibraryFolder));
  return folder;
}

std::optional<fs::path> ResolveModuleFile(std::wstring_view name, const void* caller) {
  const std::wstring n = NormalizeModuleName(name);
  if (n.empty()) return std::nullopt;
  if (n.find(L'/') != std::wstring::npos) {
    std::error_code ec;
    fs::path p = fs::absolute(sb::PathFromWide(n), ec);
    return FindIgnoringCase(p);
  }
  for (const fs::path& folder : {FolderOfAddress(caller), PlatformLibraryFolder()}) {
    if (folder.empty()) continue;
    if (auto found = FindIgnoringCase(folder / sb::PathFromWide(n))) return found;
  }
  return std::nullopt;
}

std::shared_ptr<const ResourceTable> ReadResourceFile(const fs::path& file, DWORD* error) {
  std::vector<unsigned char> bytes;
  switch (ReadElfSymbol(file, resfmt::kSymbol, &bytes)) {
    case ElfRead::kNoFile:
      *error = ERROR_FILE_NOT_FOUND;
      return nullptr;
    case ElfRead::kNotElf:
      *error = ERROR_BAD_EXE_FORMAT;
      return nullptr;
    case ElfRead::kNoSymbol:
      *error = ERROR_RESOURCE_DATA_NOT_FOUND;
      return nullptr;
    case ElfRead::kOk:
      break;
  }
  // A symbol that is present but does not parse is reported like a missing one.
  auto table = ResourceTable::Parse(std::move(bytes));
  if (!table) *error = ERROR_RESOURCE_DATA_NOT_FOUND;
  return table;
}

}  // namespace sb::win

namespace {
UINT CopyFolder(LPWSTR buffer, UINT size) {
  const std::wstring text = sb::WideFromPath(sb::win::PlatformLibraryFolder());
  if (!buffer || size <= text.size()) return static_cast<UINT>(text.size() + 1);
  std::wmemcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<UINT>(text.size());
}
}  // namespace

UINT GetWindowsDirectoryW(LPWSTR buffer, UINT size) { return CopyFolder(buffer, size); }
UINT GetSystemDirectoryW(LPWSTR buffer, UINT size) { return CopyFolder(buffer, size); }
