#pragma once
// The window framework's standard message box, AfxMessageBox (platform/ui,
// framework/dialog.h): the running modal dialog or else the host's main window owns
// the box, and the application's title is its caption.
#include "framework/dialog.h"
