#pragma once
// The window framework's resource search for extension modules.
//
// A module that keeps its dialogs, menus and strings in a separate resource
// module initialises an AFX_EXTENSION_MODULE with that module's handle and
// adds a CDynLinkLibrary for it: the framework then finds those resources
// when the current resource handle lacks them. The current resource handle is
// the one AfxSetResourceHandle set; when none was set it is the one the
// installed source gives (the CAD host's current resource module, which its
// pushResourceHandle / popResourceHandle change), and else the executable.
//
// Threads: the chain and the handles are guarded; any thread may search.
#include "win/windows.h"

struct AFX_EXTENSION_MODULE {
  BOOL bInitialized = FALSE;
  HMODULE hModule = nullptr;
  HMODULE hResource = nullptr;
};

// Records the module in state. FALSE for a null module (state unchanged).
// Initialising an initialised state again answers TRUE and changes nothing.
BOOL AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE module);
// Ends the state: every CDynLinkLibrary still made for it leaves the chain
// (it is not destroyed; its owner still deletes it). bAll is accepted and
// ignored (the framework's own cleanup of other modules).
void AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL bAll = FALSE);

// An entry of the framework's resource chain; searched after the current
// resource handle, most recently made first. Destroying it removes it.
class CDynLinkLibrary {
 public:
  explicit CDynLinkLibrary(AFX_EXTENSION_MODULE& state);
  ~CDynLinkLibrary();
  CDynLinkLibrary(const CDynLinkLibrary&) = delete;
  CDynLinkLibrary& operator=(const CDynLinkLibrary&) = delete;

  HMODULE m_hModule;
  HMODULE m_hResource;
  AFX_EXTENSION_MODULE* m_pState;
};

// The current resource handle (see above).
HINSTANCE AfxGetResourceHandle();
// Sets it for the whole process; null goes back to the installed source.
void AfxSetResourceHandle(HINSTANCE resource);
// Installs the source asked when no handle was set (null removes it). The
// CAD module installs the host's current resource module here.
void AfxSetResourceHandleSource(HINSTANCE (*source)());

// The module that holds the resource: the current resource handle when it
// has it, else the first chain entry that has it; null when none has.
HINSTANCE AfxFindResourceHandle(LPCWSTR name, LPCWSTR type);
// String id from the current resource handle, else from the chain. Answers
// the characters copied (0 and an emptied buffer when no module has it).
int AfxLoadString(UINT id, LPWSTR buffer, UINT size);
