// sbcad: the CAD host program. Opens DXF drawings, loads application
// modules, and runs the command line from the terminal or a script; where a
// display is there, in its window with the drawing view.
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "base/paths.h"
#include "base/text.h"
#include "cad/host/host.h"
#include "com/apartment.h"
#include "main_window.h"
#include "framework/host_backend.h"
#include "framework/windowed.h"

namespace {

const char kUsage[] =
    "usage: sbcad [--load MODULE]... [--no-startup] [-b SCRIPT] [DRAWING]...\n"
    "\n"
    "Opens the DXF drawings (a new drawing when none is given), loads the\n"
    "modules named in the startup lists \"acad.rx\" beside the program and in\n"
    "the per-user folder, then each --load MODULE, and runs the command line.\n"
    "\n"
    "  -b SCRIPT      batch run: each line of SCRIPT is one input; an empty line\n"
    "                 is Enter, a line starting with \";\" is a comment, a line\n"
    "                 \"^C\" cancels. The run ends with the script (status 0)\n"
    "                 or at the first input the host refuses -- an unknown\n"
    "                 command, an invalid keyword or value, a LISP error --\n"
    "                 with status 1 and the reason on standard error. A\n"
    "                 drawing that cannot be opened or saved, or a --load\n"
    "                 MODULE that does not load, is reported and the run\n"
    "                 goes on, but ends with status 1. Message\n"
    "                 boxes print as \"[caption] text\" and take their default\n"
    "                 button. Unsaved changes are discarded at the end.\n"
    "  --load MODULE  loads an application module after the startup lists\n"
    "  --no-startup   skips the startup lists\n"
    "  --console      the command line and the dialogs on the terminal even\n"
    "                 where a display is there (a window shows the drawing\n"
    "                 otherwise, unless standard input is a pipe or a file: a\n"
    "                 program types then)\n"
    "  --help         shows this text\n"
    "  --version      shows the version\n"
    "\n"
    "At a terminal: Esc or Ctrl+C cancels a prompt or a dialog, F1 at\n"
    "\"Command: \" is HELP, Ctrl+D ends the session as QUIT does (asking about\n"
    "unsaved changes). Type HELP at \"Command: \" for the commands.\n";

// Lines piped or redirected in come from a program, which cannot click.
bool InputIsFed() {
  struct stat st {};
  return fstat(0, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISREG(st.st_mode) || S_ISSOCK(st.st_mode));
}

// Wrong arguments give status 2, apart from the 0 and 1 that a batch run ends with, so a calling
// script can tell them apart. The problem goes above the full help text.
int Usage(const char* problem) {
  std::fprintf(stderr, "sbcad: %s\n\n%s", problem, kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  sb::cad::host::HostOptions options;
  bool console = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "--version") {
      std::printf("sbcad 1.0.0 (host interface version 0x110000)\n");
      return 0;
    }
    if (a == "--no-startup") {
      options.startup_lists = false;
    } else if (a == "--console") {
      console = true;
    } else if (a == "--load" || a == "-b") {
      if (i + 1 >= argc) return Usage((a + " needs an argument").c_str());
      if (a == "-b") {
        if (options.script) return Usage("only one -b SCRIPT");
        options.script = argv[++i];
      } else {
        options.load.push_back(argv[++i]);
      }
    } else if (a.rfind("--load=", 0) == 0) {
      options.load.push_back(a.substr(7));
    } else if (a == "--") {
      for (++i; i < argc; ++i) options.drawings.push_back(argv[i]);
    } else if (!a.empty() && a[0] == '-') {
      return Usage(("unknown option " + a).c_str());
    } else {
      options.drawings.push_back(a);
    }
  }
  // A write past the file-size limit then fails with EFBIG, which the save
  // reports, instead of ending the host with its unsaved drawings.
  std::signal(SIGXFSZ, SIG_IGN);
  if (sb::Status root = sb::CheckUserRoot(); !root) {
    std::fprintf(stderr, "sbcad: %s\n", sb::ToUtf8(root.message()).c_str());
    return 1;
  }
  // The host's main thread is a single-threaded apartment, as the real
  // host's is: modules call COM servers from their commands, and calls and
  // events coming back are served by the host's message loop.
  HRESULT com = CoInitialize(nullptr);
  // A batch run never opens a window.
  std::unique_ptr<sb::sbcad::MainWindow> window;
  if (!console && !options.script && !InputIsFed() && sb::ui::WindowsAvailable() && sb::ui::StartToolkit()) {
    sb::ui::SetHostWindowedBackend([] { return sb::ui::MakeWindowedBackend(); });
    window = std::make_unique<sb::sbcad::MainWindow>();
    sb::sbcad::InstallConsoleTee();
    options.input = [&window] { return window->MakeInput(); };
    window->show();
  }
  int status = sb::cad::host::Host::Get().Run(options);
  window.reset();
  if (SUCCEEDED(com)) CoUninitialize();
  return status;
}
