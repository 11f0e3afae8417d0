// WinExec: a Windows command line started without a shell.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "base/paths.h"
#include "base/text.h"
#include "module_internal.h"
#include "process_start.h"
#include "win/shell.h"

namespace {
namespace fs = std::filesystem;

// The error_code overload makes a failed lookup read as false instead of throwing. Folders can
// carry the execute bit too, so access() alone would accept them.
bool IsProgram(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0;
}

// Beside the executable, in the platform's folder, then along PATH.
std::optional<fs::path> FindProgram(const std::string& name) {
  // Search order is the order of this vector, and the first match wins.
  std::vector<fs::path> folders{sb::ExecutablePath().parent_path(), sb::win::PlatformLibraryFolder()};
  if (const char* path = std::getenv("PATH")) {
    std::string rest(path);
    size_t start = 0;
    // The <= admits a start equal to the size. For "/bin:" the second round starts at 5, reads an
    // empty entry, skips it and stops.
    while (start <= rest.size()) {
      size_t colon = rest.find(':', start);
      std::string entry = rest.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
      if (!entry.empty()) folders.emplace_back(entry);
      if (colon == std::string::npos) break;
      start = colon + 1;
    }
  }
  for (const auto& folder : folders)
    if (!folder.empty() && IsProgram(folder / name)) return folder / name;
  return std::nullopt;
}

}  // namespace

UINT WinExec(LPCSTR command_line, UINT) {
  if (!command_line) return ERROR_FILE_NOT_FOUND;
  const std::vector<std::wstring> args = SplitCommandLineW(sb::FromUtf8(command_line));
  std::wstring program = args[0];
  for (wchar_t& c : program)
    if (c == L'\\') c = L'/';
  if (program.empty()) return ERROR_FILE_NOT_FOUND;
  fs::path path(sb::ToUtf8(program));
  std::error_code ec;
  if (program.find(L'/') == std::wstring::npos) {
    auto found = FindProgram(path.string());
    if (!found) return ERROR_FILE_NOT_FOUND;
    path = *found;
  } else {
    path = fs::absolute(path, ec);
    if (!fs::exists(path, ec))
      return fs::is_directory(path.parent_path(), ec) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    if (!fs::is_regular_file(path, ec)) return ERROR_ACCESS_DENIED;
    if (::access(path.c_str(), X_OK) != 0) return ERROR_BAD_FORMAT;
  }
  std::vector<std::string> argv{path.string()};
  for (size_t i = 1; i < args.size(); ++i) argv.push_back(sb::ToUtf8(args[i]));
  switch (sb::win::StartProgram(argv, std::nullopt)) {
    case 0: return 33;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case EACCES: return ERROR_ACCESS_DENIED;
    case ENOEXEC: return ERROR_BAD_FORMAT;
    default: return 0;
  }
}
