#include "livelink/sink_thread.h"

#include "com/apartment.h"
#include "com/marshal.h"
#include "livelink/app_event_handler.h"
#include "livelink/live_link.h"

namespace {

constexpr DWORD kStopPoll = 3;  // ms
constexpr ULONGLONG kWatchPeriod = 1000;  // ms: how soon an ended spreadsheet is noticed

}  // namespace

DWORD WINAPI SinkThreadProc(LPVOID parameter) {
  CLiveLink& link = TheLiveLink();
  auto* slot = static_cast<IStream**>(parameter);
  (void)CoInitialize(nullptr);
  auto* handler = new CAppEventHandler;
  handler->AddRef();
  if (FAILED(CoMarshalInterThreadInterfaceInStream(IID_IAppEventHandler, static_cast<IAppEventHandler*>(handler),
                                                   slot))) {
    handler->Release();
    CoUninitialize();
    return kSinkEnded;
  }
  (void)SetEvent(link.m_hThreadReady);
  // The object is let go before the apartment ends, so that its release of
  // the spreadsheet's proxies still finds the apartment they belong to.
  ULONGLONG watched = GetTickCount64();
  while (MsgWaitForMultipleObjects(1, &link.m_hThreadStop, FALSE, kStopPoll, 0) == WAIT_TIMEOUT) {
    if (const ULONGLONG now = GetTickCount64(); now - watched >= kWatchPeriod) {
      watched = now;
      handler->Watch();
    }
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        (void)handler->Disable();
        handler->Release();
        CoUninitialize();
        return kSinkEnded;
      }
      (void)DispatchMessageW(&msg);
    }
  }
  (void)handler->Disable();
  handler->Release();
  CoUninitialize();
  return kSinkStopped;
}
