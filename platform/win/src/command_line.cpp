// Windows' splitting of a command line into arguments.
#include <cstring>

#include "base/file_names.h"
#include "base/paths.h"
#include "base/text.h"
#include "win/error_text.h"
#include "win/shell.h"

namespace {
bool Blank(wchar_t c) { return c == L' ' || c == L'\t'; }
}  // namespace

std::vector<std::wstring> SplitCommandLineW(std::wstring_view line) {
  std::vector<std::wstring> args;
  size_t i = 0;
  while (i < line.size() && Blank(line[i])) ++i;
  // A line that is empty or all blanks still yields one argument, the executable's path, so the
  // result always has an element 0.
  if (i == line.size()) {
    args.push_back(sb::WideFromPath(sb::ExecutablePath()));
    return args;
  }
  // The program name: no backslash rules.
  std::wstring program;
  // Between quotes, blanks belong to the name and a backslash is an ordinary character, so even a
  // backslash right before the closing quote does not escape it. Without a closing quote the name
  // takes the rest of the line.
  if (line[i] == L'"') {
    ++i;
    while (i < line.size() && line[i] != L'"') program += line[i++];
    if (i < line.size()) ++i;
  } else {
    while (i < line.size() && !Blank(line[i])) program += line[i++];
  }
  args.push_back(program);
  for (;;) {
    while (i < line.size() && Blank(line[i])) ++i;
    if (i >= line.size()) break;
    std::wstring arg;
    bool quoted = false;
    while (i < line.size() && (quoted || !Blank(line[i]))) {
      if (line[i] == L'\\') {
        size_t slashes = 0;
        while (i < line.size() && line[i] == L'\\') {
          ++slashes;
          ++i;
        }
        // Backslashes are special only in front of a quote. Two and a quote give one backslash,
        // and the quote is left for the next pass to toggle quoting; three and a quote give one
        // backslash and a literal quote.
        if (i < line.size() && line[i] == L'"') {
          arg.append(slashes / 2, L'\\');
          if (slashes % 2 == 1) {
            arg += L'"';
            ++i;
          }
        } else {
          arg.append(slashes, L'\\');
        }
      } else if (line[i] == L'"') {
        // A doubled quote inside quotes is one literal quote, and quoting stays on.
        if (quoted && i + 1 < line.size() && line[i + 1] == L'"') {
          arg += L'"';
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else {
        arg += line[i++];
      }
    }
    args.push_back(arg);
  }
  return args;
}

LPWSTR* CommandLineToArgvW(LPCWSTR command_line, int* num_args) {
  if (!num_args) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const std::vector<std::wstring> args = SplitCommandLineW(command_line ? command_line : L"");
  size_t chars = 0;
  for (const auto& a : args) chars += a.size() + 1;
  // The pointers, then the texts, in one block: one LocalFree releases it all.
  const size_t bytes = (args.size() + 1) * sizeof(LPWSTR) + chars * sizeof(wchar_t);
  auto** table = static_cast<LPWSTR*>(LocalAlloc(LMEM_ZEROINIT, bytes));
  if (!table) return nullptr;
  // The texts start after the null entry that ends the table. For "a" and "bc" that is three
  // pointers, then 2 + 3 characters.
  auto* text = reinterpret_cast<wchar_t*>(table + args.size() + 1);
  for (size_t k = 0; k < args.size(); ++k) {
    table[k] = text;
    std::wmemcpy(text, args[k].c_str(), args[k].size() + 1);
    text += args[k].size() + 1;
  }
  table[args.size()] = nullptr;
  *num_args = static_cast<int>(args.size());
  return table;
}
