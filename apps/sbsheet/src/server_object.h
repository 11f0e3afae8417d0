#pragma once
// The server's own automation object (server_ids.h): its members work on the
// application's workbook model directly, with the model's rules; a refusal
// is an automation exception as the spreadsheet's own members raise.
#include <functional>

#include "sheet/engine/dispatch_object.h"

namespace sbsheet {

struct ServerHooks {
  std::function<void(bool)> set_edit_mode;  // a person holds a cell in edit mode (or lets go)
  std::function<void()> quit;               // end the server's message loop
};

// A new server object over `application` (an application object of this
// process's engine, kept alive by it); one reference for the caller.
[[nodiscard]] IDispatch* CreateServerObject(IDispatch* application, ServerHooks hooks);

}  // namespace sbsheet
