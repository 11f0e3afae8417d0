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

  // The live link (livelink/live_link_switch.cpp), from the main thread; the
  // sink object is reached only through m_pEventHandler, its marshalled
  // IAppEventHandler.
  //
  // Starts the sink thread on first use, then subscribes the sink to the
  // running spreadsheet (Enable through the marshalled pointer) and answers
  // Enable's HRESULT (the attach failure when no spreadsheet runs). When the
  // thread ends before it hands over its pointer, the thread and its events
  // are let go (a later call starts a new thread) and the failure is
  // answered: the unmarshalling's, or E_FAIL.
  [[nodiscard]] HRESULT ConnectLiveLink();
  // Unsubscribes the sink: Disable's result is ignored, and a failure raised
  // by the call drops the pointer. Without a sink it does nothing; the sink
  // thread, when there is one, keeps running.
  void DisconnectLiveLink();
  // At unload: releases the marshalled pointer while the sink thread still
  // serves its apartment, signals the stop event, waits for the thread's end
  // and closes the thread's and the two events' handles. Does nothing when
  // no sink thread was started.
  void EndLiveLink();
  // Whether the sink is subscribed: from a ConnectLiveLink that succeeded to
  // the next DisconnectLiveLink or EndLiveLink.
  bool IsLiveLinkOn() const { return m_liveLinkOn; }

  // True on the host's main thread: the one that attached the module and
  // sent the init message. Before the attach, true everywhere.
  bool IsMainThread() const;
  void SetMainThread(DWORD thread) { m_mainThread = thread; }

  IAppEventHandler* m_pEventHandler = nullptr;
  HANDLE m_hEventThread = nullptr;
  HANDLE m_hThreadReady = nullptr;
  HANDLE m_hThreadStop = nullptr;
  HMODULE m_hHelpLib = nullptr;
  bool m_liveLinkOn = false;
  UINT_PTR m_nTimerId = 0;
  CLispImp m_lisp;

 private:
  DWORD m_mainThread = 0;
};

// The application object as what it is.
CSbondApp& TheSbondApp();
