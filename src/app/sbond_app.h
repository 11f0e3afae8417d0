#pragma once
// CSbondApp: this module's application object -- its own start-up and
// shut-down, the drawing messages, and the operations the other parts of the
// module reach through it. The folders below the application reach what
// they need of it through their own seams, which it fills when it is made:
// the resource helpers through IResourceModule, the exports through their
// live-link switch, the dialogs through their help request, and the live
// link, whose members and operations it has, through TheLiveLink.
#include "app/arx_app.h"
#include "app/lisp_imp.h"
#include "livelink/live_link.h"
#include "res/resource_module.h"
#include "settings/transfer_settings.h"

class CSbondApp : public CStArxApp, public CLiveLink, public IResourceModule {
 public:
  CSbondApp();
  ~CSbondApp() override;
  CSbondApp(const CSbondApp&) = delete;
  CSbondApp& operator=(const CSbondApp&) = delete;

  AcRx::AppRetCode OnInitApp() override;
  AcRx::AppRetCode OnUnloadApp() override;
  AcRx::AppRetCode OnLoadDwg() override;
  AcRx::AppRetCode OnUnloadDwg() override;
  AcRx::AppRetCode OnInvkSubr() override;
  // The command group "Sheetbond" (app/commands.cpp).
  void RegisterCommands() override;
  void UnregisterCommands() override;

  // Opens "sbond.chm" beside the module through the HTML Help library; shows
  // nothing when the library, its entry or the file is missing.
  void ShowHelp();

  // The transfer settings' registry store (settings/settings_registry.h):
  // a fresh record for each operation, saved only by the options dialog.
  void LoadTransferSettings(TransferSettings& settings);
  [[nodiscard]] bool SaveTransferSettings(const TransferSettings& settings);

  // The live link's operations and members (ConnectLiveLink, m_hEventThread,
  // ...) are those of CLiveLink (livelink/live_link.h).

  // True on the host's main thread: the one that attached the module and
  // sent the init message. Before the attach, true everywhere.
  bool IsMainThread() const override;
  void SetMainThread(DWORD thread) { m_mainThread = thread; }

  HINSTANCE ModuleInstance() const override { return m_hInstance; }
  HINSTANCE ResourceInstance() const override { return m_hResource; }

  HMODULE m_hHelpLib = nullptr;
  UINT_PTR m_nTimerId = 0;
  CLispImp m_lisp;

 private:
  DWORD m_mainThread = 0;
};

// The application object as what it is.
CSbondApp& TheSbondApp();
