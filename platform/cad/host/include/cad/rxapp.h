#pragma once
// Application messages between the host and a loaded module.
//
// A module exports two C entry points:
//   extern "C" AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId);
//   extern "C" int acrxGetApiVersion();   // must answer kAcrxApiVersion
// The host loads the module, checks the version, and sends, all on its main
// thread and in this order:
//   kInitAppMsg once, then kLoadDwgMsg for every drawing already open (each
//   made current while its message runs); later kLoadDwgMsg / kUnloadDwgMsg as
//   drawings open and close, kSaveMsg before a drawing is written, kInvkSubrMsg
//   when LISP calls one of the module's functions that was not registered for
//   direct calls; at QUIT kPreQuitMsg, kQuitMsg, kUnloadDwgMsg for each
//   drawing; at unload (ARX Unload or QUIT) kUnloadAppMsg, then the module is
//   freed. kCfgMsg, kEndMsg, kDependencyMsg, kNoDependencyMsg,
//   kOleUnloadAppMsg, kInitDialogMsg and kEndDialogMsg are never sent by this
//   host (it has no configuration, END, dependency, OLE or tabbed-dialog
//   extension protocol).
// appId is the same pointer for every message to one loaded module.

#include "cad/adsdefs.h"

namespace AcRx {
enum AppMsgCode {
  kNullMsg = 0,
  kInitAppMsg = 1,
  kUnloadAppMsg = 2,
  kLoadDwgMsg = 3,
  kUnloadDwgMsg = 4,
  kInvkSubrMsg = 5,
  kCfgMsg = 6,
  kEndMsg = 7,
  kQuitMsg = 8,
  kSaveMsg = 9,
  kDependencyMsg = 10,
  kNoDependencyMsg = 11,
  kOleUnloadAppMsg = 12,
  kPreQuitMsg = 13,
  kInitDialogMsg = 14,
  kEndDialogMsg = 15,
};
enum AppRetCode { kRetOK = 0, kRetError = 3 };
}  // namespace AcRx

// The interface version of host release 17; a module that answers anything
// else from acrxGetApiVersion is refused.
constexpr int kAcrxApiVersion = 0x110000;

extern "C" {
using AcrxEntryPointFn = AcRx::AppRetCode (*)(AcRx::AppMsgCode, void*);
using AcrxGetApiVersionFn = int (*)();
}

// Allows the module with this id to be unloaded before the host ends (ARX
// Unload). A module that never calls it stays loaded until QUIT. Returns false
// for an id that is no loaded module.
bool acrxUnlockApplication(void* appId);
// Undoes acrxUnlockApplication. Returns false for an unknown id.
bool acrxLockApplication(void* appId);
// True when the module with this id may be unloaded now.
bool acrxAppIsLocked(void* appId);

// Rebuilds the run-time class tree after a module added classes. The classes
// of this host are fixed at build time, so there is nothing to rebuild; the
// call exists so that modules make it in its place, and it always succeeds.
void acrxBuildClassHierarchy();

// Prints the text on the command line as the host reports an application's
// internal failure ("\n*** <text>").
void acdbFail(const ACHAR* text);

// Of this host, not the platform: what a command was asked to do failed (a
// file it could not write; the module has said so on the command line). A
// batch run then ends with status 1 and the text on standard error, as it
// does for a drawing that could not be saved; interactively nothing more.
void sbcadNoteFailure(const ACHAR* text);
