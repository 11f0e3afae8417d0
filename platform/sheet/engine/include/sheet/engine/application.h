#pragma once
// The spreadsheet's application object: the root of the automation objects
// the member table names, over one workbook model, with the AppEvents
// connection point (IConnectionPointContainer) that fires SheetChange.
//
// Objects are thin wrappers over the model (sheet/model/*.h): every workbook,
// sheet, range, comment and font object keeps the application object alive
// and holds the model object it stands for, so a wrapper stays usable while
// anyone holds it. Wrappers are made afresh for each call that hands one
// out (two calls give two objects for the same sheet), as only the
// application's identity matters to callers.
//
// The objects belong to the thread that created the application (its
// apartment): the model is not locked. Calls from elsewhere reach them
// through the apartment's proxies.
#include "com/dispatch.h"
#include "sheet/model/application.h"

namespace sb::sheet::engine {

// A new application with no workbook open; one reference for the caller.
// Null only when memory runs out.
[[nodiscard]] IDispatch* CreateApplication();

// The model behind an application object of this process's engine; null for
// anything else (another object, a proxy).
sb::sheet::Application* ModelOf(IUnknown* application);

}  // namespace sb::sheet::engine
