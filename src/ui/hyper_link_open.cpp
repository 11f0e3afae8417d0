// Opening a link's address, and the message for an address that would not
// open.
//
// When the shell cannot open the address, the registry's command for web
// pages is used instead. That command is never handed over as a line with
// the address pasted in: it is split into the program and its arguments, the
// address becomes one argument of its own where "%1" stood (or the last one),
// and the program is started without a shell. Whatever the address holds
// (quotes, blanks, "&", ";"), it stays that one argument.
#include <cwchar>
#include <new>
#include <optional>
#include <vector>

#include "base/text.h"
#include "ui/hyper_link.h"

namespace {

// The registry's texts are read into a buffer of 260 bytes of UTF-16, that
// is 130 characters with the terminator (kept in characters, as wide
// characters are wider here), and the command with the address would have
// to fit a line of 520 characters; what does not fit is not used (the
// shell's failure stands).
constexpr size_t kValueChars = 260 / 2;
constexpr size_t kCommandChars = 520;

// The default value of a key under HKEY_CLASSES_ROOT; none when the key is
// missing, the value is empty, not text or longer than the buffer.
std::optional<std::wstring> ReadClassValue(const std::wstring& subKey) {
  if (subKey.size() + 1 > kCommandChars) return std::nullopt;
  wchar_t value[kValueChars] = {};
  LONG size = static_cast<LONG>(sizeof value);
  if (RegQueryValueW(HKEY_CLASSES_ROOT, subKey.c_str(), value, &size) != ERROR_SUCCESS) return std::nullopt;
  value[std::size(value) - 1] = L'\0';
  if (value[0] == L'\0') return std::nullopt;
  return std::wstring(value);
}

// The registry's command with the address: the part before "%1" (or before
// a quoted "%1", or the whole line when there is none) split into the
// program and its arguments, then the address.
std::optional<std::vector<std::wstring>> OpenCommand(const std::wstring& line, const std::wstring& address) {
  size_t cut = line.find(L"\"%1\"");
  if (cut == std::wstring::npos) cut = line.find(L"%1");
  const std::wstring head = line.substr(0, cut);
  if (head.size() + 1 + address.size() + 1 > kCommandChars) return std::nullopt;
  if (head.find_first_not_of(L" \t") == std::wstring::npos) return std::nullopt;
  std::vector<std::wstring> argv = SplitCommandLineW(head);
  if (argv.empty() || argv[0].empty()) return std::nullopt;
  argv.push_back(address);
  return argv;
}

// One argument written so that the platform's splitting (that of the C
// runtime, CommandLineToArgvW) gives it back unchanged: quoted when it is
// empty or holds a blank, a tab or a quote; backslashes doubled only where
// they stand before a quote.
std::wstring QuoteArgument(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') quoted.append(backslashes * 2 + 1, L'\\');
    else quoted.append(backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  quoted += L'"';
  return quoted;
}

// The argument vector as the command line the process start splits again.
// The program name follows simpler rules (it ends at the next quote or
// blank, backslashes as they stand): one holding a quote cannot be written.
std::optional<std::wstring> CommandLineOf(const std::vector<std::wstring>& argv) {
  const std::wstring& program = argv[0];
  if (program.find(L'"') != std::wstring::npos) return std::nullopt;
  std::wstring line = program.find_first_of(L" \t") == std::wstring::npos ? program : L"\"" + program + L"\"";
  for (size_t i = 1; i < argv.size(); ++i) line += L" " + QuoteArgument(argv[i]);
  return line;
}

struct OpenError {
  INT_PTR code;
  const wchar_t* description;
};

constexpr OpenError kOpenErrors[] = {
    {0, L"The operating system is out\nof memory or resources."},
    {SE_ERR_FNF, L"The specified file was not found."},
    {SE_ERR_PNF, L"The specified path was not found."},
    {SE_ERR_ACCESSDENIED, L"The operating system denied\naccess to the specified file."},
    {SE_ERR_OOM, L"There was not enough memory to complete the operation."},
    {ERROR_BAD_FORMAT, L"The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image)."},
    {SE_ERR_SHARE, L"A sharing violation occurred. "},
    {SE_ERR_ASSOCINCOMPLETE, L"The filename association is\nincomplete or invalid."},
    {SE_ERR_DDETIMEOUT, L"The DDE transaction could not\nbe completed because the request timed out."},
    {SE_ERR_DDEFAIL, L"The DDE transaction failed."},
    {SE_ERR_DDEBUSY,
     L"The DDE transaction could not\nbe completed because other DDE transactions\nwere being processed."},
    {SE_ERR_NOASSOC, L"There is no application associated\nwith the given filename extension."},
    {SE_ERR_DLLNOTFOUND, L"The specified dynamic-link library was not found."},
};

std::wstring DescribeOpenError(INT_PTR code) {
  for (const OpenError& e : kOpenErrors)
    if (e.code == code) return e.description;
  wchar_t text[64];
  std::swprintf(text, std::size(text), L"Unknown Error (%d) occurred.", static_cast<int>(code));
  return text;
}

}  // namespace

INT_PTR CHyperLink::OpenLink(const std::wstring& address, int show) noexcept {
  try {
    const auto shell =
        reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", address.c_str(), nullptr, nullptr, show));
    if (shell > 32) return shell;
    const std::optional<std::wstring> pageClass = ReadClassValue(L".htm");
    if (!pageClass) return shell;
    const std::optional<std::wstring> command = ReadClassValue(*pageClass + L"\\shell\\open\\command");
    if (!command) return shell;
    const std::optional<std::vector<std::wstring>> argv = OpenCommand(*command, address);
    const std::optional<std::wstring> line = argv ? CommandLineOf(*argv) : std::nullopt;
    if (!line) return shell;
    return static_cast<INT_PTR>(WinExec(sb::ToUtf8(*line).c_str(), static_cast<UINT>(show)));
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

void CHyperLink::ShowOpenError(INT_PTR code) {
  const std::wstring text = L"Unable to open hyperlink:\n\n" + DescribeOpenError(code);
  AfxMessageBox(text.c_str(), MB_ICONEXCLAMATION);
}
