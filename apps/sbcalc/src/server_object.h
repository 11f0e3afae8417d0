#pragma once
// The server's own automation object (sheetapp/server_ids.h) over Calc:
// open, save and close workbooks, a person's edit, and what `get` and
// `show` print.
//
// A person's edit: Calc reports the cells a person changes in its window,
// but not those changed through its API, so `set` writes the cell and then
// raises SheetChange itself, as the edit of a person typing would.
//
// Edit mode is Calc's own: a person who holds a cell in edit mode holds it
// in Calc's window, and it cannot be switched on from here.
#include "sheetapp/serve.h"

namespace sb::sbcalc {

class ApplicationObject;

// A new server object over `application`; one reference for the caller.
[[nodiscard]] IDispatch* CreateServerObject(ApplicationObject* application, sb::sheetapp::ServerHooks hooks);

}  // namespace sb::sbcalc
