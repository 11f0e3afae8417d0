#pragma once
// The "Options" keyword of the main command: the options dialog, modal,
// owned by the host's main window. True exactly when it ended with OK.
bool OptionsKeyword();
