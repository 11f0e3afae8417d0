#pragma once
// `sbsheet serve`: the spreadsheet application of this user's session.
//
// Registers itself (registration.h), enters a single-threaded apartment,
// makes the application, puts it and the server object in the running
// object table, registers the class object so that activation through
// LocalServer32 reaches this application, and serves calls until `sbsheet
// quit` (or SIGTERM, SIGINT, SIGHUP). Only one server runs per user
// session: a second one refuses to start.
//
// Edit mode: while a person holds a cell in edit mode every automation call
// from another process is turned away with RPC_E_CALL_REJECTED, the server
// object's included, so ending it cannot be a call: `sbsheet edit-mode off`
// sends the server SIGUSR1, found by the process id the server keeps in
// "sbsheet.pid" in the per-user runtime folder.
#include <filesystem>

namespace sbsheet {

// The file naming the running server's process.
std::filesystem::path PidFile();

// Runs the server; the process's exit status. `embedding`: started by
// activation (nothing is printed then).
int Serve(bool embedding);

}  // namespace sbsheet
