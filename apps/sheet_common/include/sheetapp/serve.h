#pragma once
// `serve` of a spreadsheet program: the spreadsheet application of this
// user's session.
//
// Registers the program (registration.h), enters a single-threaded
// apartment, has the program make its application and server object, puts
// both in the running object table, registers the class object so that
// activation through LocalServer32 reaches this application, and serves
// calls until the server object's Quit (or SIGTERM, SIGINT, SIGHUP). Only
// one server runs per user session: a second one refuses to start.
//
// Edit mode: while a person holds a cell in edit mode every automation call
// from another process is turned away with RPC_E_CALL_REJECTED, the server
// object's included, so ending it cannot be a call: `edit-mode off` sends the
// server SIGUSR1, found by the process id the server keeps in
// "<program>.pid" in the per-user runtime folder.
#include <filesystem>
#include <functional>
#include <string>

#include "com/dispatch.h"
#include "win/message.h"

namespace sb::sheetapp {

// What the server offers the objects it serves.
struct ServerHooks {
  std::function<void(bool)> set_edit_mode;  // a person holds a cell in edit mode (or lets go)
  std::function<void()> quit;               // end the server; callable from any thread
  DWORD main_thread = 0;                    // the server's apartment thread, for posted work
};

struct ServedObjects {
  IDispatch* application = nullptr;  // the spreadsheet's application; one reference handed over
  IDispatch* server = nullptr;       // the server's own object (server_ids.h); one reference handed over
};

struct ServeOptions {
  std::string program;  // "sbsheet": messages and the pid file
  bool embedding = false;  // started by activation: nothing is printed then
  std::function<long()> write_registration;
  // Makes the objects, on the server's thread inside its apartment; false
  // (with a message on standard error) when they cannot be made.
  std::function<bool(const ServerHooks&, ServedObjects*)> make;
  // A message posted to the server's thread with no window, from WM_APP on.
  std::function<void(const MSG&)> on_posted;
  // Once the objects are registered and calls are served, on the server's
  // thread (a window in the same process may attach from then on).
  std::function<void(const ServerHooks&)> on_ready;
  // After the objects left the running object table, before they are released.
  std::function<void()> on_end;
};

// The file naming the running server's process.
std::filesystem::path PidFile(const std::string& program);

// Runs the server; the process's exit status.
int Serve(const ServeOptions& options);

}  // namespace sb::sheetapp
