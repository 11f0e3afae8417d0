#pragma once
// The client commands of the spreadsheet programs: they reach the running server as the
// module does, through GetActiveObject and IDispatch::Invoke by member id,
// on the application (the member table) and, for what the table does not
// offer, on the server's own object (server_ids.h).
#include <string>
#include <vector>

namespace sb::sheetapp {

// The client commands' lines of a program's usage text.
extern const char kClientUsage[];

// Runs one client command (`args` without the program name) of `program`
// ("sbsheet", named in its messages); the exit status: 0 done, 1 refused or
// failed (a message on standard error), 2 a command line that names no
// command.
int RunClientCommand(const std::string& program, const std::vector<std::string>& args);

}  // namespace sb::sheetapp
