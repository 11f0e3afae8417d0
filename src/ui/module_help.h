#pragma once
// The module's guide as its dialogs open it (F1 in the options dialog). How
// it is shown is the application object's, which hands it over when it is
// made; until then a request shows nothing.
void SetModuleHelp(void (*show)());
void ShowModuleHelp();
