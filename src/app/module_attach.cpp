#include "app/module_attach.h"

#include <cwchar>

#include "app/host/host_api.h"
#include "app/sbond_app.h"
#include "livelink/com_module.h"
#include "res/script_names.h"
#include "framework/resources.h"

namespace {

AFX_EXTENSION_MODULE g_extensionModule;
CDynLinkLibrary* g_resourceEntry = nullptr;

// The framework's current resource handle follows the host's resource stack.
HINSTANCE HostCurrentResource() {
  AcApDocManager* docs = acDocManager;
  return docs ? docs->currentResourceHandle() : nullptr;
}

}  // namespace

BOOL AttachModule(HINSTANCE self) {
  CSbondApp& app = TheSbondApp();
  app.m_hInstance = self;
  // The host maps its modules on its main thread.
  app.SetMainThread(GetCurrentThreadId());
  const wchar_t* dir = app.ModuleDirectory();
  // No folder means no resource module: the load fails below.
  wchar_t path[520] = L"";
  if (dir) std::swprintf(path, 520, L"%ls/sbond17res.dll", dir);
  HMODULE resource = path[0] ? LoadLibraryW(path) : nullptr;
  if (!resource) return FALSE;
  app.m_hResource = resource;
  NameScriptIds(resource);
  if (AfxInitExtensionModule(g_extensionModule, resource)) {
    g_resourceEntry = new CDynLinkLibrary(g_extensionModule);
    AfxSetResourceHandleSource(&HostCurrentResource);
  }
  // The live link's class and type library, written at every attach; a
  // refusal only leaves the live link without its marshalling.
  const wchar_t* name = app.ModuleFileName();
  wchar_t modulePath[520] = L"";
  if (dir && name) std::swprintf(modulePath, 520, L"%ls%ls", dir, name);
  if (modulePath[0]) (void)TheComModule().RegisterServer(modulePath);
  return TRUE;
}

void DetachModule() {
  CSbondApp& app = TheSbondApp();
  if (g_extensionModule.bInitialized) {
    AfxSetResourceHandleSource(nullptr);
    AfxTermExtensionModule(g_extensionModule);
    delete g_resourceEntry;
    g_resourceEntry = nullptr;
  }
  if (app.m_hResource) {
    ForgetScriptIds(app.m_hResource);
    (void)FreeLibrary(app.m_hResource);
    app.m_hResource = nullptr;
  }
}
