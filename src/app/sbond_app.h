#pragma once
// CSbondApp: this module's application object -- its own start-up and
// shut-down, the drawing messages, and the operations the other parts of the
// module reach through it.
#include "app/arx_app.h"
#include "app/lisp_imp.h"
#include "settings/transfer_settings.h"

struct IAppEventHandler;  // the live link's sink interface

class CSbondApp : public CStArxApp {
 public:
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

  // True on the host's main thread: the one that attached the module and
  // sent the init message. Before the attach, true everywhere.
  bool IsMainThread() const;
  void SetMainThread(DWORD thread) { m_mainThread = thread; }

  IAppEventHandler* m_pEventHandler = nullptr;
  HANDLE m_hEventThread = nullptr;
  HANDLE m_hThreadReady = nullptr;
  HANDLE m_hThreadStop = nullptr;
  HMODULE m_hHelpLib = nullptr;
  UINT_PTR m_nTimerId = 0;
  CLispImp m_lisp;

 private:
  DWORD m_mainThread = 0;
};

// The application object as what it is.
CSbondApp& TheSbondApp();
