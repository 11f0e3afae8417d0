// The live link's switch (contracts in livelink/live_link.h).
#include "livelink/live_link.h"

#include "com/marshal.h"
#include "livelink/sbond_lib.h"
#include "livelink/sink_thread.h"
#include "win/windows.h"

namespace {

// Handed over by the application object's constructor.
CLiveLink* g_link = nullptr;

void CloseAndClear(HANDLE& handle) {
  if (handle) (void)CloseHandle(handle);
  handle = nullptr;
}

void ForgetThread(CLiveLink& link) {
  CloseAndClear(link.m_hEventThread);
  CloseAndClear(link.m_hThreadReady);
  CloseAndClear(link.m_hThreadStop);
}

// Starts the sink thread and takes over its marshalled pointer.
HRESULT StartSinkThread(CLiveLink& link) {
  link.m_hThreadReady = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  link.m_hThreadStop = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (!link.m_hThreadReady || !link.m_hThreadStop) {
    ForgetThread(link);
    return E_OUTOFMEMORY;
  }
  (void)ResetEvent(link.m_hThreadReady);
  (void)ResetEvent(link.m_hThreadStop);
  // The thread fills the slot before it signals; after a thread's early end
  // it was never written, so the slot may live on this stack.
  IStream* stream = nullptr;
  link.m_hEventThread = CreateThread(nullptr, 0, &SinkThreadProc, &stream, CREATE_SUSPENDED, nullptr);
  if (!link.m_hEventThread) {
    ForgetThread(link);
    return E_OUTOFMEMORY;
  }
  (void)ResumeThread(link.m_hEventThread);
  const HANDLE started[2] = {link.m_hThreadReady, link.m_hEventThread};
  if (WaitForMultipleObjects(2, started, FALSE, INFINITE) != WAIT_OBJECT_0) {
    (void)WaitForSingleObject(link.m_hEventThread, INFINITE);
    ForgetThread(link);
    return E_FAIL;
  }
  void* handler = nullptr;
  const HRESULT hr = CoGetInterfaceAndReleaseStream(stream, IID_IAppEventHandler, &handler);
  link.m_pEventHandler = SUCCEEDED(hr) ? static_cast<IAppEventHandler*>(handler) : nullptr;
  return hr;
}

}  // namespace

void SetLiveLink(CLiveLink* link) { g_link = link; }

CLiveLink& TheLiveLink() { return *g_link; }

HRESULT CLiveLink::ConnectLiveLink() {
  HRESULT hr = S_OK;
  if (!m_hEventThread) hr = StartSinkThread(*this);
  if (m_pEventHandler) hr = m_pEventHandler->Enable();
  m_liveLinkOn = m_pEventHandler && SUCCEEDED(hr);
  return hr;
}

void CLiveLink::DisconnectLiveLink() {
  m_liveLinkOn = false;
  if (!m_pEventHandler) return;
  try {
    (void)m_pEventHandler->Disable();
  } catch (...) {
    m_pEventHandler = nullptr;
  }
}

void CLiveLink::EndLiveLink() {
  m_liveLinkOn = false;
  if (m_pEventHandler) {
    m_pEventHandler->Release();
    m_pEventHandler = nullptr;
  }
  if (!m_hEventThread) return;
  (void)SetEvent(m_hThreadStop);
  (void)WaitForSingleObject(m_hEventThread, INFINITE);
  ForgetThread(*this);
}
