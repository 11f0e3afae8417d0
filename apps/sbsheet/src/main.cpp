// sbsheet: the spreadsheet program. `serve` runs the automation server,
// `register` writes its registration, every other command is a client of
// the running server.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "base/paths.h"
#include "base/text.h"
#include "grid_window.h"
#include "serve_window.h"
#include "serving.h"
#include "sheetapp/client.h"
#include "win/winerror.h"

namespace {

// Holds only the commands this program handles itself; Usage prints the client commands' text
// right after it, so the last line must end with a newline.
constexpr char kUsageHead[] =
    "usage: sbsheet COMMAND [ARGUMENTS]\n"
    "  serve [--window]                 run the spreadsheet server (until \"sbsheet quit\"); its open\n"
    "                                   workbooks take at most SBSHEET_MEMORY_LIMIT (bytes, or with K, M\n"
    "                                   or G; a quarter of the machine's memory by default); --window\n"
    "                                   shows them in its window, and closing the window ends it\n"
    "  register                         register this program as the spreadsheet application\n"
    "  window                           the running server's workbooks in a window, to read and type into\n";

void Usage(FILE* to) {
  std::fputs(kUsageHead, to);
  std::fputs(sb::sheetapp::kClientUsage, to);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // Asking for help is a success and goes to standard output with status 0. Giving no command is
  // an error, so the same text goes to standard error with status 2.
  if (args.empty() || args[0] == "help" || args[0] == "--help" || args[0] == "-h") {
    Usage(args.empty() ? stderr : stdout);
    return args.empty() ? 2 : 0;
  }
  // A save past the file-size limit then fails with EFBIG and says so,
  // instead of ending the server with its open workbooks.
  std::signal(SIGXFSZ, SIG_IGN);
  // Checked ahead of the dispatch, so serve, window, register and the client commands all end here
  // with status 1 when the check fails.
  if (sb::Status root = sb::CheckUserRoot(); !root) {
    std::fprintf(stderr, "sbsheet: %s\n", sb::ToUtf8(root.message()).c_str());
    return 1;
  }
  if (args[0] == "serve") {
    // Activation appends "-Embedding" to the registered command line.
    bool embedding = false, window = false;
    // Options may come in any order or be repeated. An unknown one ends the program before a
    // server is started.
    for (std::size_t i = 1; i < args.size(); ++i) {
      if (args[i] == "--window") {
        window = true;
      } else if (args[i] == "-Embedding" || args[i] == "/Embedding") {
        embedding = true;
      } else {
        std::fprintf(stderr, "sbsheet: serve takes no argument \"%s\"\n", args[i].c_str());
        return 2;
      }
    }
    // Both ways of serving get the same options; --window only changes which function runs the
    // server.
    return window ? sb::sbsheet::ServeWithWindow(sb::sbsheet::ServeOptions(embedding))
                  : sb::sheetapp::Serve(sb::sbsheet::ServeOptions(embedding));
  }
  if (args[0] == "window") {
    if (args.size() != 1) {
      std::fputs("usage: sbsheet window\n", stderr);
      return 2;
    }
    return sb::sbsheet::RunGridWindow(sb::ExecutablePath());
  }
  if (args[0] == "register") {
    if (args.size() != 1) {
      std::fputs("usage: sbsheet register\n", stderr);
      return 2;
    }
    // Register returns a Windows error code, not an exit status, so it is reported as a number and
    // turned into 1.
    long rc = sb::sbsheet::Register();
    if (rc != ERROR_SUCCESS) {
      std::fprintf(stderr, "sbsheet: cannot write the registration (error %ld)\n", rc);
      return 1;
    }
    return 0;
  }
  // Any other word reaches the client, misspelt commands included. Its status 2 is taken as a
  // wrong command line, which is why the usage follows; other statuses pass through unchanged.
  int status = sb::sheetapp::RunClientCommand("sbsheet", args);
  if (status == 2) Usage(stderr);
  return status;
}
