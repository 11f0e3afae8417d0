// The framework tests' resource module: dialog templates and a menu only.
#include "win/windows.h"

extern "C" BOOL DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
