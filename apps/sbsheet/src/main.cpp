// sbsheet: the spreadsheet program. `serve` runs the automation server,
// `register` writes its registration, every other command is a client of
// the running server.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/paths.h"
#include "base/text.h"
#include "client.h"
#include "registration.h"
#include "server.h"
#include "win/winerror.h"

namespace {

constexpr char kUsage[] =
    "usage: sbsheet COMMAND [ARGUMENTS]\n"
    "  serve                            run the spreadsheet server (until \"sbsheet quit\"); its open\n"
    "                                   workbooks take at most SBSHEET_MEMORY_LIMIT (bytes, or with K, M\n"
    "                                   or G; a quarter of the machine's memory by default)\n"
    "  register                         register this program as the spreadsheet application\n"
    "  open FILE                        open a workbook (.xlsx); prints its name\n"
    "  save BOOK FILE                   save a workbook as FILE (.xlsx)\n"
    "  books                            the open workbooks, one a line\n"
    "  sheets BOOK                      the sheets of a workbook, one a line\n"
    "  activate BOOK SHEET              make a sheet and its workbook the active ones, as a click on its tab\n"
    "  set BOOK SHEET CELL TEXT         type TEXT into a cell, as a person does\n"
    "  paste BOOK SHEET CELL TSV-FILE   paste tab-separated text with its top left at CELL\n"
    "  get BOOK SHEET CELL              value, displayed text, number format and comment of a cell\n"
    "  show BOOK [SHEET]                the used range as a table (the active sheet by default)\n"
    "  edit-mode on|off                 hold a cell in edit mode: calls from outside are refused\n"
    "  quit [--discard]                 end the server; refused (asked at a terminal) while a\n"
    "                                   workbook has unsaved changes, unless --discard\n";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "help" || args[0] == "--help" || args[0] == "-h") {
    std::fputs(kUsage, args.empty() ? stderr : stdout);
    return args.empty() ? 2 : 0;
  }
  // A save past the file-size limit then fails with EFBIG and says so,
  // instead of ending the server with its open workbooks.
  std::signal(SIGXFSZ, SIG_IGN);
  if (sb::Status root = sb::CheckUserRoot(); !root) {
    std::fprintf(stderr, "sbsheet: %s\n", sb::ToUtf8(root.message()).c_str());
    return 1;
  }
  if (args[0] == "serve") {
    // Activation appends "-Embedding" to the registered command line.
    bool embedding = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
      if (args[i] == "-Embedding" || args[i] == "/Embedding") {
        embedding = true;
      } else {
        std::fprintf(stderr, "sbsheet: serve takes no argument \"%s\"\n", args[i].c_str());
        return 2;
      }
    }
    return sbsheet::Serve(embedding);
  }
  if (args[0] == "register") {
    if (args.size() != 1) {
      std::fputs("usage: sbsheet register\n", stderr);
      return 2;
    }
    long rc = sbsheet::WriteRegistration(sb::ExecutablePath());
    if (rc != ERROR_SUCCESS) {
      std::fprintf(stderr, "sbsheet: cannot write the registration (error %ld)\n", rc);
      return 1;
    }
    return 0;
  }
  int status = sbsheet::RunClientCommand(args);
  if (status == 2) std::fputs(kUsage, stderr);
  return status;
}
