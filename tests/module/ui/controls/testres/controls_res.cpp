// The controls tests' resource module: a dialog template and menus only.
#include "win/windows.h"

extern "C" BOOL DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
