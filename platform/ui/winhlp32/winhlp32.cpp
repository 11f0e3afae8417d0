// The Windows folder's "winhlp32.exe", as a resource module: the program
// itself is gone from this platform, its hand cursor (106) is what programs
// still load from it.
#include "win/windows.h"

extern "C" BOOL DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
