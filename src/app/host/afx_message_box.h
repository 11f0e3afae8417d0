#pragma once
// The window framework's standard message box, until the framework's own
// (platform/ui) takes it over: the host's main window owns the box and the
// application's title is its caption, as the framework does for a module
// inside the host.
#include "win/windows.h"

// Shows `text` with the buttons and icon of `type` and answers the button
// chosen (IDOK ...). nIDHelp is accepted and ignored: there is no help
// context here.
int AfxMessageBox(LPCWSTR text, UINT type = MB_OK, UINT nIDHelp = 0);
