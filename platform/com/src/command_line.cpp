// Command-line splitting with the platform's rules (see command_line.h).
#include "command_line.h"

namespace sb::com {
namespace {
bool Blank(wchar_t c) { return c == L' ' || c == L'\t'; }
}  // namespace

std::vector<std::wstring> SplitCommandLine(const std::wstring& line) {
  std::vector<std::wstring> args;
  std::size_t i = 0;
  const std::size_t n = line.size();
  while (i < n && Blank(line[i])) ++i;
  if (i == n) return args;
  std::wstring program;
  // The program name has simpler rules: backslashes are ordinary characters, and a leading quote
  // runs to the next quote with no escapes.
  if (line[i] == L'"') {
    ++i;
    while (i < n && line[i] != L'"') program += line[i++];
    if (i < n) ++i;
  } else {
    while (i < n && !Blank(line[i])) program += line[i++];
  }
  args.push_back(program);
  for (;;) {
    while (i < n && Blank(line[i])) ++i;
    if (i >= n) break;
    std::wstring arg;
    bool quoted = false;
    while (i < n && (quoted || !Blank(line[i]))) {
      if (line[i] == L'\\') {
        std::size_t slashes = 0;
        while (i < n && line[i] == L'\\') {
          ++slashes;
          ++i;
        }
        // Backslashes are special only before a quote. Three and a quote give one backslash and a
        // literal quote; two give one backslash and leave the quote to open or close quoting on
        // the next pass.
        if (i < n && line[i] == L'"') {
          arg.append(slashes / 2, L'\\');
          if (slashes % 2) {
            arg += L'"';
            ++i;
          }
        } else {
          arg.append(slashes, L'\\');
        }
      } else if (line[i] == L'"') {
        // A doubled quote inside quotes adds one quote and quoting continues.
        if (quoted && i + 1 < n && line[i + 1] == L'"') {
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
    // Pushed even when empty, so a bare pair of quotes yields an empty argument.
    args.push_back(arg);
  }
  return args;
}

}  // namespace sb::com
