#pragma once
// The server's own automation object (sheetapp/server_ids.h): its members work on the
// application's workbook model directly, with the model's rules; a refusal
// is an automation exception as the spreadsheet's own members raise.
#include "sheet/engine/dispatch_object.h"
#include "sheetapp/serve.h"

namespace sb::sbsheet {

using sb::sheetapp::ServerHooks;

// A new server object over `application` (an application object of this
// process's engine, kept alive by it); one reference for the caller.
[[nodiscard]] IDispatch* CreateServerObject(IDispatch* application, ServerHooks hooks);

}  // namespace sb::sbsheet
