#pragma once
// What `sbsheet serve` serves: this program's registration and the objects
// it makes (the spreadsheet engine's application and the server object).
#include "sheetapp/serve.h"

namespace sb::sbsheet {

// Registers this program as the spreadsheet application; ERROR_SUCCESS or why not.
long Register();
// The options of `sbsheet serve` (embedding: started by activation).
sb::sheetapp::ServeOptions ServeOptions(bool embedding);

}  // namespace sb::sbsheet
