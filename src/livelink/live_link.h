#pragma once
// The live link's part of the application object: the sink thread with its
// two events, the marshalled pointer to the sink, and the switch. The
// application object derives from it, so these are its members and
// operations; the sink thread reaches them through TheLiveLink.
#include "export/link_switch.h"
#include "win/windows.h"

struct IAppEventHandler;  // the live link's sink interface

class CLiveLink : public ILiveLinkSwitch {
 public:
  // From the main thread; the sink object is reached only through
  // m_pEventHandler, its marshalled IAppEventHandler.
  //
  // Starts the sink thread on first use, then subscribes the sink to the
  // running spreadsheet (Enable through the marshalled pointer) and answers
  // Enable's HRESULT (the attach failure when no spreadsheet runs). When the
  // thread ends before it hands over its pointer, the thread and its events
  // are let go (a later call starts a new thread) and the failure is
  // answered: the unmarshalling's, or E_FAIL.
  [[nodiscard]] HRESULT ConnectLiveLink() override;
  // Unsubscribes the sink: Disable's result is ignored, and a failure raised
  // by the call drops the pointer. Without a sink it does nothing; the sink
  // thread, when there is one, keeps running.
  void DisconnectLiveLink() override;
  // At unload: releases the marshalled pointer while the sink thread still
  // serves its apartment, signals the stop event, waits for the thread's end
  // and closes the thread's and the two events' handles. Does nothing when
  // no sink thread was started.
  void EndLiveLink();
  // Whether the sink is subscribed: from a ConnectLiveLink that succeeded to
  // the next DisconnectLiveLink or EndLiveLink.
  bool IsLiveLinkOn() const override { return m_liveLinkOn; }

  IAppEventHandler* m_pEventHandler = nullptr;
  HANDLE m_hEventThread = nullptr;
  HANDLE m_hThreadReady = nullptr;
  HANDLE m_hThreadStop = nullptr;
  bool m_liveLinkOn = false;

 protected:
  ~CLiveLink() = default;
};

// The application object hands over its live link (null takes it back).
void SetLiveLink(CLiveLink* link);
// The live link the sink thread and the keywords use; only valid once
// handed over.
CLiveLink& TheLiveLink();
