/*
 * Turns each host message into one virtual call on the application object and runs fixed hook
 * sequences at load and unload. DispatchAppMessage stores the id before routing because the init
 * sequence passes it on to the unlock and the MDI registration. The two path methods look up
 * m_hInstance, so it must be set before they are called. They answer from process-wide buffers,
 * and the next successful call of the same method rewrites the text behind an earlier pointer.
 */
#include "app/arx_app.h"

#include <cwchar>

#include "app/locale_setup.h"

namespace {

CStArxApp* g_app = nullptr;

// Counts the terminating null, so the longest path that fits has 259 characters.
constexpr DWORD kPathBuffer = 260;
wchar_t g_moduleFileName[kPathBuffer];
wchar_t g_moduleDirectory[kPathBuffer];

// The module's full path and the position of its last separator; false when
// the path cannot be had whole or holds no separator.
bool ModulePath(HINSTANCE module, wchar_t (&path)[kPathBuffer], size_t& lastSeparator) {
  DWORD n = GetModuleFileNameW(module, path, kPathBuffer);
  // GetModuleFileNameW answers 0 on failure and the buffer size when it had to cut the path, so
  // 260 means truncated and 259 is the largest length accepted.
  if (n == 0 || n >= kPathBuffer) return false;
  const wchar_t* sep = std::wcsrchr(path, L'/');
  if (!sep) return false;
  lastSeparator = static_cast<size_t>(sep - path);
  return true;
}

}  // namespace

CStArxApp* GetArxApp() { return g_app; }

// With several objects the one constructed last is the one GetArxApp returns.
CStArxApp::CStArxApp() { g_app = this; }
CStArxApp::~CStArxApp() = default;

const wchar_t* CStArxApp::ModuleFileName() {
  wchar_t path[kPathBuffer];
  size_t sep = 0;
  if (!ModulePath(m_hInstance, path, sep)) return nullptr;
  // For "/opt/x/sbond17.arx" sep is 6 and the copy is "/sbond17.arx"; being part of path, it fits
  // the equally large buffer.
  std::wcscpy(g_moduleFileName, path + sep);
  return g_moduleFileName;
}

const wchar_t* CStArxApp::ModuleDirectory() {
  wchar_t path[kPathBuffer];
  size_t sep = 0;
  if (!ModulePath(m_hInstance, path, sep)) return nullptr;
  // Cutting at the separator drops it too: "/opt/x/sbond17.arx" leaves "/opt/x", and a module
  // directly under the root leaves an empty string, to which "/" + name can still be appended.
  path[sep] = L'\0';
  std::wcscpy(g_moduleDirectory, path);
  return g_moduleDirectory;
}

void* CStArxApp::AppId() { return m_pAppId; }
AcRx::AppRetCode CStArxApp::OnInitApp() { return AcRx::kRetOK; }
AcRx::AppRetCode CStArxApp::OnUnloadApp() { return AcRx::kRetOK; }
AcRx::AppRetCode CStArxApp::OnLoadDwg() { return AcRx::kRetOK; }
AcRx::AppRetCode CStArxApp::OnUnloadDwg() { return AcRx::kRetOK; }
AcRx::AppRetCode CStArxApp::OnSave() { return AcRx::kRetOK; }
AcRx::AppRetCode CStArxApp::OnEnd() { return AcRx::kRetOK; }
AcRx::AppRetCode CStArxApp::OnQuit() { return AcRx::kRetOK; }
AcRx::AppRetCode CStArxApp::OnCfg() { return AcRx::kRetOK; }
AcRx::AppRetCode CStArxApp::OnInvkSubr() { return AcRx::kRetOK; }
AcRx::AppRetCode CStArxApp::OnDependency() { return AcRx::kRetOK; }
AcRx::AppRetCode CStArxApp::OnNoDependency() { return AcRx::kRetOK; }
AcRx::AppRetCode CStArxApp::OnOleUnloadApp() { return AcRx::kRetOK; }
AcRx::AppRetCode CStArxApp::OnPreQuit() { return AcRx::kRetOK; }
AcRx::AppRetCode CStArxApp::OnInitDialog(void*) { return AcRx::kRetOK; }
AcRx::AppRetCode CStArxApp::OnEndDialog(void*) { return AcRx::kRetOK; }
// Hooks for a derived application; this frame puts nothing in them.
void CStArxApp::InitClasses() {}
void CStArxApp::UninitClasses() {}
void CStArxApp::RegisterCommands() {}
void CStArxApp::UnregisterCommands() {}
void CStArxApp::InitHookA() {}
void CStArxApp::UninitHookA() {}
void CStArxApp::InitHookB() {}

AcRx::AppRetCode CStArxApp::RunInitSequence() {
  SetModuleLocale();
  // Failures of the unlock and of the MDI registration are not fatal: the
  // module then only stays loaded longer or is treated as single-drawing.
  (void)acrxUnlockApplication(m_pAppId);
  if (AcRxDictionary* registry = acrxSysRegistry()) {
    if (AcRxDynamicLinker* linker = AcRxDynamicLinker::cast(registry->at(L"DynamicLinker")))
      (void)linker->registerAppMDIAware(m_pAppId);
  }
  // Classes must be initialised before acrxBuildClassHierarchy, which links the registered classes
  // into the runtime tree.
  InitClasses();
  acrxBuildClassHierarchy();
  RegisterCommands();
  InitHookB();
  InitHookA();
  // The hooks return nothing, so this result alone tells the host whether initialisation
  // succeeded.
  return OnInitApp();
}

// Takes down hook A, commands and classes in the reverse of their set-up order, and only then
// calls OnUnloadApp.
AcRx::AppRetCode CStArxApp::RunUnloadSequence() {
  UninitHookA();
  UnregisterCommands();
  UninitClasses();
  return OnUnloadApp();
}

AcRx::AppRetCode CStArxApp::DispatchAppMessage(AcRx::AppMsgCode msg, void* appId) {
  m_pAppId = appId;
  switch (msg) {
    case AcRx::kInitAppMsg: return RunInitSequence();
    case AcRx::kUnloadAppMsg: return RunUnloadSequence();
    case AcRx::kLoadDwgMsg: return OnLoadDwg();
    case AcRx::kUnloadDwgMsg: return OnUnloadDwg();
    case AcRx::kInvkSubrMsg: return OnInvkSubr();
    case AcRx::kCfgMsg: return OnCfg();
    case AcRx::kEndMsg: return OnEnd();
    case AcRx::kQuitMsg: return OnQuit();
    case AcRx::kSaveMsg: return OnSave();
    case AcRx::kDependencyMsg: return OnDependency();
    case AcRx::kNoDependencyMsg: return OnNoDependency();
    case AcRx::kOleUnloadAppMsg: return OnOleUnloadApp();
    case AcRx::kPreQuitMsg: return OnPreQuit();
    // The dialog messages carry their message pointer in the id's place.
    case AcRx::kInitDialogMsg: return OnInitDialog(appId);
    case AcRx::kEndDialogMsg: return OnEndDialog(appId);
    default: return AcRx::kRetOK;
  }
}
