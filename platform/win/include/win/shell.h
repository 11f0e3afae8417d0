#pragma once
// The shell's "open" verb, WinExec, and Windows' command-line splitting.
// Programs are always started with an argument vector, never through a shell,
// with standard input from /dev/null; nothing of a file name or an address is
// ever interpreted. Started programs are reaped when they end (no zombies).
#include <string>
#include <string_view>
#include <vector>

#include "win/kernel.h"

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10

#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_SHARE 26
#define SE_ERR_ASSOCINCOMPLETE 27
#define SE_ERR_DDETIMEOUT 28
#define SE_ERR_DDEFAIL 29
#define SE_ERR_DDEBUSY 30
#define SE_ERR_NOASSOC 31
#define SE_ERR_DLLNOTFOUND 32

// The platform's functions have C linkage, as Windows' own do.
extern "C" {

// verb null or "open" (any case); other verbs have no association here
// (SE_ERR_NOASSOC). `file` is an address when it starts with a scheme
// ("https:", "mailto:", ...; one letter and a colon is a drive, not a scheme),
// otherwise a file: relative to `directory` when that is given, else to the
// working folder. An address goes to the opener; a file must exist
// (SE_ERR_FNF, SE_ERR_PNF for a missing folder, SE_ERR_ACCESSDENIED when it
// cannot be read); a program file (executable, and a binary or a "#!" script) is run with
// `parameters`
// split as CommandLineToArgvW does; any other file goes to the opener.
// The opener: $SHEETBOND_OPENER when set (tests point it at a recording
// program), else for addresses $BROWSER, else xdg-open; the variables may
// hold a program and fixed arguments (split like a Windows command line); a
// "%s" among them is replaced by the file or address, which is otherwise
// added last. A file is always handed over as an absolute path, so it can
// never be read as an option. An opener that cannot be started gives
// SE_ERR_NOASSOC. `show` is accepted and ignored. Success returns a value
// above 32 (42, as Windows does) as soon as the program has started.
HINSTANCE ShellExecuteW(HWND hwnd, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, INT show);

// Runs a command line (UTF-8, this platform's ANSI code page): split as
// CommandLineToArgvW does; a program named without a folder is looked for
// beside the executable, in the platform's library folder, then along PATH.
// Returns 33 (above 31) once started, else ERROR_FILE_NOT_FOUND,
// ERROR_PATH_NOT_FOUND, ERROR_BAD_FORMAT (11, not a program), 0 when out of
// resources.
UINT WinExec(LPCSTR command_line, UINT show);

}  // extern "C"

// Windows' rules (those of the C runtime and CommandLineToArgvW): arguments
// are separated by blanks and tabs; the program name (first argument) ends
// at the next blank, or when it starts with a quote at the next quote, and
// its backslashes are taken as they stand; in later arguments quotes group
// blanks, 2n backslashes before a quote give n backslashes and the quote
// groups, 2n+1 give n backslashes and a literal quote, backslashes before
// anything else stay as they are, and "" inside quotes is a literal quote.
// An empty line gives the executable's path alone.
std::vector<std::wstring> SplitCommandLineW(std::wstring_view command_line);
extern "C" {
// The same as one block to release with LocalFree. Null with
// ERROR_INVALID_PARAMETER when num_args is null.
LPWSTR* CommandLineToArgvW(LPCWSTR command_line, int* num_args);
}  // extern "C"
