#pragma once
// `sbsheet serve --window`: the server and its grid window in one process.
#include "sheetapp/serve.h"

namespace sb::sbsheet {

// Serves as `serving` says on a thread of its own while the window runs on
// this one, the toolkit's: the window is a client in another apartment of
// the same process, as `sbsheet window` is from its own. The server ends
// when the window closes (after asking about unsaved workbooks), and the
// window when the server ends (`sbsheet quit`, a signal). The exit status.
int ServeWithWindow(sb::sheetapp::ServeOptions serving);

}  // namespace sb::sbsheet
