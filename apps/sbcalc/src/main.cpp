// sbcalc: the spreadsheet program over LibreOffice Calc. `serve` runs the
// automation server, driving a Calc it finds or starts; `register` makes it
// the spreadsheet application the module attaches to or starts; every other
// command is a client of the running server, as sbsheet's are.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/util/XCloseable.hpp>

#include "application_object.h"
#include "base/paths.h"
#include "base/text.h"
#include "office.h"
#include "server_object.h"
#include "sheet/engine/dispatch_object.h"
#include "sheetapp/client.h"
#include "sheetapp/registration.h"
#include "sheetapp/serve.h"
#include "win/winerror.h"

namespace {

constexpr char kUsageHead[] =
    "usage: sbcalc COMMAND [ARGUMENTS]\n"
    "  serve [--headless]               run the spreadsheet server over LibreOffice Calc (until \"sbcalc quit\");\n"
    "                                   --headless: a Calc without windows, for batch use\n"
    "  register [--headless]            register this program as the spreadsheet application\n"
    "                                   (\"sbsheet register\" makes sbsheet the one again)\n"
    "  probe                            time one UNO round trip to a Calc without windows, for the benchmarks\n";

constexpr wchar_t kDescription[] = L"Spreadsheet application (sbcalc, LibreOffice Calc)";
// In the range Windows leaves to applications; posted to the server's thread and recognised in
// on_posted.
constexpr UINT kChangesHeard = WM_APP + 1;

void Usage(FILE* to) {
  std::fputs(kUsageHead, to);
  std::fputs(sb::sheetapp::kClientUsage, to);
}

// The flag is stored with the registration, so a server started through it runs headless too.
// Returns a Windows error code, ERROR_SUCCESS when written.
long Register(bool headless) {
  return sb::sheetapp::WriteRegistration(sb::ExecutablePath(), kDescription, headless ? L"--headless" : L"");
}

// The callbacks hold `office` and `app` by reference, which is sound because sheetapp::Serve is
// called, and returns, while both are still in scope. `make` fills them in; the other callbacks
// test them for null, as they stay unset when no Calc could be had.
int Serve(bool embedding, bool headless) {
  sb::sheet::engine::SetErrorSource(L"sbcalc");
  std::unique_ptr<sb::sbcalc::Office> office;
  sb::sbcalc::ApplicationObject* app = nullptr;
  sb::sheetapp::ServeOptions o;
  o.program = "sbcalc";
  o.embedding = embedding;
  o.write_registration = [headless] { return Register(headless); };
  o.make = [&](const sb::sheetapp::ServerHooks& hooks, sb::sheetapp::ServedObjects* out) {
    // Calc comes first: the application object is built on it, and without it `make` returns false
    // before anything is handed out.
    sb::Result<std::unique_ptr<sb::sbcalc::Office>> found = sb::sbcalc::Office::FindOrStart({headless});
    if (!found) {
      std::fprintf(stderr, "sbcalc: %s\n", sb::ToUtf8(found.message()).c_str());
      return false;
    }
    office = std::move(*found);
    // A Calc that ends (closed, crashed) ends the server: the calls of
    // those who hold its objects then fail as calls to a dead server, and
    // the next attach starts a new one.
    office->Watch(hooks.quit);
    // Copied out of `hooks` so that the wake function holds the number itself and no reference.
    // The wake comes from the thread Calc notifies on; posting only queues a message and does not
    // wait for the server's thread.
    const DWORD thread = hooks.main_thread;
    app = new sb::sbcalc::ApplicationObject(
        *office, [thread] { PostThreadMessageW(thread, kChangesHeard, 0, 0); }, hooks.set_edit_mode);
    out->application = app;
    out->server = sb::sbcalc::CreateServerObject(app, hooks);
    return out->server != nullptr;
  };
  o.on_posted = [&](const MSG& msg) {
    // Runs on the server's thread, where the posted message brings the changes to be fired.
    if (msg.message == kChangesHeard && app) app->FireChanges();
  };
  o.on_end = [&] {
    // The burst is ended before the office it works on.
    if (app) app->burst().End();
    if (office) office->End();
    sb::sbcalc::CalcObject::PrintCallProfile();
  };
  return sb::sheetapp::Serve(o);
}

// The cost of the bridge alone: one small call to Calc and its answer,
// repeated, on a workbook of its own.
int Probe() {
  sb::Result<std::unique_ptr<sb::sbcalc::Office>> found =
      sb::sbcalc::Office::FindOrStart({.headless = true, .ends_with_starter = true});
  if (!found) {
    std::fprintf(stderr, "sbcalc: %s\n", sb::ToUtf8(found.message()).c_str());
    return 1;
  }
  std::unique_ptr<sb::sbcalc::Office> office = std::move(*found);
  int status = 0;
  try {
    css::uno::Reference<css::frame::XComponentLoader> loader(office->desktop(), css::uno::UNO_QUERY_THROW);
    // The hidden property opens the workbook without showing a window.
    css::uno::Sequence<css::beans::PropertyValue> hidden(1);
    hidden.getArray()[0].Name = "Hidden";
    hidden.getArray()[0].Value <<= true;
    css::uno::Reference<css::sheet::XSpreadsheetDocument> document(
        loader->loadComponentFromURL("private:factory/scalc", "_blank", 0, hidden), css::uno::UNO_QUERY_THROW);
    css::uno::Reference<css::container::XIndexAccess> sheets(document->getSheets(), css::uno::UNO_QUERY_THROW);
    css::uno::Reference<css::sheet::XSpreadsheet> sheet(sheets->getByIndex(0), css::uno::UNO_QUERY_THROW);
    // The cell is fetched before the clock starts, so the loop times getValue alone.
    css::uno::Reference<css::table::XCell> cell = sheet->getCellByPosition(0, 0);
    constexpr int kCalls = 5000;
    const auto start = std::chrono::steady_clock::now();
    // The results are dropped, since only the round trips count: 500000 us for the 5000 calls
    // would print as 100.0 us a call.
    for (int i = 0; i < kCalls; ++i) cell->getValue();
    const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    std::printf("%.1f us a call (%d calls of XCell.getValue)\n", took.count() / kCalls, kCalls);
    // With true, whoever objects to the closing takes over the duty to close the document later.
    css::uno::Reference<css::util::XCloseable>(document, css::uno::UNO_QUERY_THROW)->close(true);
  } catch (const css::uno::Exception& e) {
    // The failure is only noted in `status`, so that End below is still reached.
    std::fprintf(stderr, "sbcalc: the probe failed: %s\n", rtl::OUStringToOString(e.Message, RTL_TEXTENCODING_UTF8).getStr());
    status = 1;
  }
  office->End();
  return status;
}

}  // namespace

// Returns 0 for success, 1 for a failure and 2 for a command line it cannot use; a client
// command's status is passed on as it is.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // Handled before the user root is checked, so help works even where that check fails. Without a
  // command the usage is an error: it goes to stderr with status 2.
  if (args.empty() || args[0] == "help" || args[0] == "--help" || args[0] == "-h") {
    Usage(args.empty() ? stderr : stdout);
    return args.empty() ? 2 : 0;
  }
  if (sb::Status root = sb::CheckUserRoot(); !root) {
    std::fprintf(stderr, "sbcalc: %s\n", sb::ToUtf8(root.message()).c_str());
    return 1;
  }
  // With further arguments "probe" is not taken here and goes on to the client commands.
  if (args[0] == "probe" && args.size() == 1) return Probe();
  if (args[0] == "serve" || args[0] == "register") {
    bool embedding = false, headless = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
      // Taken for `serve` only; `register -Embedding` ends in the refusal below.
      if (args[0] == "serve" && (args[i] == "-Embedding" || args[i] == "/Embedding")) {
        embedding = true;  // activation appends it to the registered command line
      } else if (args[i] == "--headless") {
        headless = true;
      } else {
        // The first unknown argument ends the program before a server is started or a registration
        // written.
        std::fprintf(stderr, "sbcalc: %s takes no argument \"%s\"\n", args[0].c_str(), args[i].c_str());
        return 2;
      }
    }
    if (args[0] == "serve") return Serve(embedding, headless);
    long rc = Register(headless);
    if (rc != ERROR_SUCCESS) {
      std::fprintf(stderr, "sbcalc: cannot write the registration (error %ld)\n", rc);
      return 1;
    }
    return 0;
  }
  // Any other word is left to the client code, whose status 2 is answered with the usage text.
  int status = sb::sheetapp::RunClientCommand("sbcalc", args);
  if (status == 2) Usage(stderr);
  return status;
}
