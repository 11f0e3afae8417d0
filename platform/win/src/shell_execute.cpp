// ShellExecuteW's "open": addresses and documents to the opener, programs run.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "base/file_names.h"
#include "base/text.h"
#include "process_start.h"
#include "win/shell.h"

namespace sb::win {
namespace fs = std::filesystem;
namespace {

// ShellExecuteW reports through a handle-typed number: above 32 is success (42 here), anything
// lower is an error code.
HINSTANCE Result(int code) { return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(code)); }

// "scheme:" with a scheme of two or more characters ("C:" is a drive), or a
// bare "www." name as the shell also takes for a web address.
bool IsAddress(std::wstring_view target) {
  if (target.size() > 4 && EqualsNoCase(target.substr(0, 4), L"www.")) return true;
  size_t i = 0;
  auto letter = [](wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); };
  if (target.empty() || !letter(target[0])) return false;
  while (i < target.size() && (letter(target[i]) || (target[i] >= L'0' && target[i] <= L'9') || target[i] == L'+' ||
                               target[i] == L'-' || target[i] == L'.'))
    ++i;
  // The scan must stop at a colon: "mailto:x" stops at 6 and passes, "C:" stops at 1, and
  // "notes.txt" runs to the end without one.
  return i >= 2 && i < target.size() && target[i] == L':';
}

const char* NonEmptyEnv(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? v : nullptr;
}

// Builds the argument list from the configured command. The target goes in after the command is
// split, so spaces in it do not create extra arguments: "viewer --url=%s" with the target "a b"
// gives two arguments, the second "--url=a b". Without a %s the target is appended last.
std::vector<std::string> OpenerFor(bool address, const std::wstring& target) {
  std::wstring command = L"xdg-open";
  // This setting serves addresses and documents alike and wins over $BROWSER, which is consulted
  // for addresses only.
  if (const char* opener = NonEmptyEnv("SHEETBOND_OPENER")) {
    command = FromUtf8(opener);
  } else if (const char* browser = address ? NonEmptyEnv("BROWSER") : nullptr) {
    std::string first(browser);
    first = first.substr(0, first.find(':'));  // $BROWSER may list several, the first wins
    // A $BROWSER beginning with a colon has an empty first entry; xdg-open stays in place then.
    if (!first.empty()) command = FromUtf8(first);
  }
  std::vector<std::string> argv;
  bool placed = false;
  for (std::wstring part : SplitCommandLineW(command)) {
    if (size_t at = part.find(L"%s"); at != std::wstring::npos) {
      part.replace(at, 2, target);
      placed = true;
    }
    argv.push_back(ToUtf8(part));
  }
  if (!placed) argv.push_back(ToUtf8(target));
  return argv;
}

// A program to run rather than a document to open: executable, and a binary
// or a script by its first bytes (files from other systems often carry the
// executable bit without being programs).
bool IsProgramFile(const fs::path& path) {
  std::error_code ec;
  // Directories often carry the executable bit too, so access alone would not tell a program.
  if (!fs::is_regular_file(path, ec) || ::access(path.c_str(), X_OK) != 0) return false;
  char head[4] = {};
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  const size_t n = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  return (n == 4 && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F') ||
         (n >= 2 && head[0] == '#' && head[1] == '!');
}

std::wstring Slashes(std::wstring text) {
  for (wchar_t& c : text)
    if (c == L'\\') c = L'/';
  return text;
}

}  // namespace
}  // namespace sb::win

HINSTANCE ShellExecuteW(HWND, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, INT) {
  using namespace sb::win;
  if (verb && *verb && !sb::EqualsNoCase(verb, L"open")) return Result(SE_ERR_NOASSOC);
  if (!file || !*file) return Result(SE_ERR_FNF);
  std::optional<fs::path> folder;
  if (directory && *directory) {
    std::error_code ec;
    folder = fs::absolute(sb::PathFromWide(Slashes(directory)), ec);
    if (!fs::is_directory(*folder, ec)) return Result(SE_ERR_PNF);
  }
  const std::wstring target(file);
  if (IsAddress(target)) {
    const int rc = StartProgram(OpenerFor(true, target), folder);
    return Result(rc == 0 ? 42 : rc == ENOMEM || rc == EAGAIN ? 0 : SE_ERR_NOASSOC);
  }
  std::error_code ec;
  fs::path path = sb::PathFromWide(Slashes(target));
  if (path.is_relative()) path = (folder ? *folder : fs::current_path(ec)) / path;
  path = path.lexically_normal();
  if (!fs::exists(path, ec)) return Result(fs::is_directory(path.parent_path(), ec) ? SE_ERR_FNF : SE_ERR_PNF);
  if (::access(path.c_str(), R_OK) != 0) return Result(SE_ERR_ACCESSDENIED);
  if (IsProgramFile(path)) {
    std::vector<std::string> argv{path.string()};
    const std::vector<std::wstring> rest = SplitCommandLineW(L"program " + std::wstring(parameters ? parameters : L""));
    for (size_t i = 1; i < rest.size(); ++i) argv.push_back(sb::ToUtf8(rest[i]));
    const int rc = StartProgram(argv, folder);
    switch (rc) {
      case 0: return Result(42);
      case ENOENT: return Result(SE_ERR_FNF);
      case EACCES: return Result(SE_ERR_ACCESSDENIED);
      case ENOEXEC: return Result(ERROR_BAD_FORMAT);
      case ENOMEM:
      case EAGAIN: return Result(0);
      default: return Result(SE_ERR_NOASSOC);
    }
  }
  const int rc = StartProgram(OpenerFor(false, sb::WideFromPath(path)), folder);
  return Result(rc == 0 ? 42 : rc == ENOMEM || rc == EAGAIN ? 0 : SE_ERR_NOASSOC);
}
