#pragma once
// Creating objects of a class: class contexts, class objects registered by a
// running server, and the servers named in HKEY_CLASSES_ROOT.
//
// Where a class is looked for, in order:
//  1. class objects this process registered (CoRegisterClassObject);
//  2. with CLSCTX_INPROC_SERVER or CLSCTX_INPROC_HANDLER:
//     HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32 — the module is loaded
//     with LoadLibraryW and its DllGetClassObject asked;
//  3. with CLSCTX_LOCAL_SERVER or CLSCTX_REMOTE_SERVER (served like a local
//     server: there is no other machine): a class object another process of
//     this user registered (its file "classes/{clsid}" in the runtime
//     folder); otherwise HKEY_CLASSES_ROOT\CLSID\{clsid}\LocalServer32 — its
//     value is a command line, split with the platform's rules into an
//     argument vector (never given to a shell), started with "-Embedding"
//     appended, and waited for until it registers its class object.
#include "com/guid.h"
#include "com/unknown.h"

#define CLSCTX_INPROC_SERVER 0x1
#define CLSCTX_INPROC_HANDLER 0x2
#define CLSCTX_LOCAL_SERVER 0x4
#define CLSCTX_REMOTE_SERVER 0x10
#define CLSCTX_INPROC (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)
#define CLSCTX_SERVER (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)
#define CLSCTX_ALL (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)

#define REGCLS_SINGLEUSE 0
#define REGCLS_MULTIPLEUSE 1
#define REGCLS_MULTI_SEPARATE 2
#define REGCLS_SUSPENDED 4

struct COSERVERINFO;

// How long CoGetClassObject waits for a started local server to register its
// class object before failing with CO_E_SERVER_EXEC_FAILURE: 30 s, or the
// milliseconds in the environment variable SHEETBOND_COM_SERVER_TIMEOUT_MS.
inline constexpr DWORD kLocalServerStartTimeoutMs = 30000;

// The class object of `rclsid` as interface `riid`, for the calling apartment.
// REGDB_E_CLASSNOTREG when no allowed context has the class;
// CO_E_DLLNOTFOUND when its InprocServer32 module does not load;
// CO_E_ERRORINDLL when that module exports no DllGetClassObject;
// CO_E_SERVER_EXEC_FAILURE when its LocalServer32 program cannot be started,
// ends, or does not register in time; CO_E_NOTINITIALIZED outside an
// apartment; E_INVALIDARG for a null out pointer or a context without any
// server bit. `pServerInfo` must be null (no other machines).
HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, COSERVERINFO* pServerInfo, REFIID riid,
                         LPVOID* ppv);

// CoGetClassObject for IClassFactory, then its CreateInstance(pUnkOuter, riid).
HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv);

// Registers the class object `pUnk` (of the calling apartment) for `rclsid`.
// With CLSCTX_LOCAL_SERVER it can be reached from other processes of this
// user. `flags` is accepted as given (a class object serves every caller, as
// REGCLS_MULTIPLEUSE). Cookie in *lpdwRegister for CoRevokeClassObject.
// E_INVALIDARG for null pointers; CO_E_NOTINITIALIZED outside an apartment;
// E_FAIL when the runtime folder cannot be used for a local server.
HRESULT CoRegisterClassObject(REFCLSID rclsid, IUnknown* pUnk, DWORD dwClsContext, DWORD flags,
                              LPDWORD lpdwRegister);
// CO_E_OBJNOTREG for a cookie that names none.
HRESULT CoRevokeClassObject(DWORD dwRegister);

// Puts an object into its running state. A proxy of an object in another
// process: S_OK while its server answers, RPC_S_SERVER_UNAVAILABLE_HR when
// it is gone; any other object: S_OK (objects here are always running).
// E_INVALIDARG for null.
HRESULT OleRun(IUnknown* pUnknown);
