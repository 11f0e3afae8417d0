#pragma once
// What happens when the process maps the module file and unmaps it.
#include "win/windows.h"

// Loads "sbond17res.dll" from the module's folder into the application
// object and sets up the framework's resource search for it, with the names
// scripts may give its ids. FALSE when the
// resource module cannot be loaded: the module then refuses to load.
BOOL AttachModule(HINSTANCE self);
// Undoes what AttachModule did.
void DetachModule();
