#pragma once
// The scripted backend's pieces that act on a dialog (see RunAction in
// framework/backend.h): a key pressed on the focused control, and the help text.
#include <string>

#include "framework/dialog.h"

namespace sb::ui {

void PressKey(CDialog& dialog, WPARAM key);
// What "help" prints: every action with its arguments.
std::wstring ActionHelp();

}  // namespace sb::ui
