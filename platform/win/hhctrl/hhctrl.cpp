// The HTML Help library's stand-in. Its exports by ordinal are those of the
// real library: 14 the ANSI entry (HtmlHelpA), 15 the wide one (HtmlHelpW).
//
// Of the commands only HH_DISPLAY_TOPIC (0) and HH_HELP_CONTEXT (0x0F) open
// anything: the help file is handed to the shell's "open" verb, which starts
// the user's viewer for it. "file.chm::/topic.htm" and "file.chm>window" name
// the file before "::" or ">". In a batch run -- SHEETBOND_BATCH set, or no
// desktop (neither DISPLAY nor WAYLAND_DISPLAY) -- nothing is started and the
// line "HTML Help: <path>" is printed instead. A file that does not exist is
// reported by the viewer itself, as the real one does: a message box
// "HTML Help" / "Cannot open the file: <path>.". Every call answers null
// (there is no help window here to hand back); other commands do nothing.
//
// Few desktops here have a viewer for compiled help: when none is registered
// for its type, the same guide as HTML pages, in the folder "<name>-help"
// beside the file ("sbond.chm" -> "sbond-help/index.html"), is opened in
// its place when it is there.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/file_names.h"
#include "base/text.h"
#include "win/windows.h"

namespace {

constexpr UINT HH_DISPLAY_TOPIC = 0x0000;
constexpr UINT HH_HELP_CONTEXT = 0x000F;

// Whether the desktop names an application for compiled help files.
bool HasChmViewer() {
  FILE* query = ::popen("xdg-mime query default application/vnd.ms-htmlhelp 2>/dev/null", "r");
  if (!query) return false;
  char line[256] = {};
  bool named = std::fgets(line, sizeof line, query) && line[0] != '\n' && line[0] != '\0';
  (void)::pclose(query);
  return named;
}

// The HTML pages of the guide beside a compiled help file, or the file itself.
std::filesystem::path GuideToOpen(const std::filesystem::path& chm) {
  if (HasChmViewer()) return chm;
  std::filesystem::path pages = chm.parent_path() / (chm.stem().native() + "-help") / "index.html";
  std::error_code ec;
  return std::filesystem::is_regular_file(pages, ec) ? pages : chm;
}

bool IsBatchRun() {
  const char* batch = std::getenv("SHEETBOND_BATCH");
  if (batch && *batch) return true;
  return !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
}

std::wstring HelpFileOf(std::wstring spec) {
  size_t cut = spec.find(L"::");
  if (size_t window = spec.find(L'>'); window < cut) cut = window;
  if (cut != std::wstring::npos) spec.resize(cut);
  return spec;
}

HWND Open(const std::wstring& spec, UINT command) {
  if (command != HH_DISPLAY_TOPIC && command != HH_HELP_CONTEXT) return nullptr;
  std::wstring file = HelpFileOf(spec);
  std::error_code ec;
  if (file.empty() || !std::filesystem::is_regular_file(sb::PathFromWide(file), ec)) {
    std::wstring text = L"Cannot open the file: " + file + L".";
    (void)MessageBoxW(nullptr, text.c_str(), L"HTML Help", MB_OK | MB_ICONEXCLAMATION);
    return nullptr;
  }
  if (IsBatchRun()) {
    std::printf("HTML Help: %s\n", sb::ToUtf8(file).c_str());
    std::fflush(stdout);
    return nullptr;
  }
  const std::wstring guide = sb::WideFromPath(GuideToOpen(sb::PathFromWide(file)));
  (void)ShellExecuteW(nullptr, L"open", guide.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  return nullptr;
}

}  // namespace

// Exported with default visibility, as every module symbol here.
extern "C" {

// caller: owner window (unused); file: the help file, UTF-8 (this platform's
// ANSI code page); command and data as above.
HWND HtmlHelpA(HWND, LPCSTR file, UINT command, DWORD_PTR) {
  try {
    return Open(file ? sb::FromUtf8(file) : std::wstring(), command);
  } catch (...) {
    return nullptr;
  }
}

HWND HtmlHelpW(HWND, LPCWSTR file, UINT command, DWORD_PTR) {
  try {
    return Open(file ? std::wstring(file) : std::wstring(), command);
  } catch (...) {
    return nullptr;
  }
}

}  // extern "C"

// "extern" in full: a const object would otherwise stay inside this file.
extern "C" const SbOrdinalEntry SbOrdinalTable[] = {
    {14, "HtmlHelpA"},
    {15, "HtmlHelpW"},
    {0, nullptr},
};
