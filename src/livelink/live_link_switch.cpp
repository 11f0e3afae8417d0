// The live link's switch: CSbondApp's ConnectLiveLink, DisconnectLiveLink
// and EndLiveLink (contracts in app/sbond_app.h).
#include "app/sbond_app.h"
#include "com/marshal.h"
#include "livelink/sbond_lib.h"
#include "livelink/sink_thread.h"
#include "win/windows.h"

namespace {

void CloseAndClear(HANDLE& handle) {
  if (handle) (void)CloseHandle(handle);
  handle = nullptr;
}

void ForgetThread(CSbondApp& app) {
  CloseAndClear(app.m_hEventThread);
  CloseAndClear(app.m_hThreadReady);
  CloseAndClear(app.m_hThreadStop);
}

// Starts the sink thread and takes over its marshalled pointer.
HRESULT StartSinkThread(CSbondApp& app) {
  app.m_hThreadReady = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  app.m_hThreadStop = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (!app.m_hThreadReady || !app.m_hThreadStop) {
    ForgetThread(app);
    return E_OUTOFMEMORY;
  }
  (void)ResetEvent(app.m_hThreadReady);
  (void)ResetEvent(app.m_hThreadStop);
  // The thread fills the slot before it signals; after a thread's early end
  // it was never written, so the slot may live on this stack.
  IStream* stream = nullptr;
  app.m_hEventThread = CreateThread(nullptr, 0, &SinkThreadProc, &stream, CREATE_SUSPENDED, nullptr);
  if (!app.m_hEventThread) {
    ForgetThread(app);
    return E_OUTOFMEMORY;
  }
  (void)ResumeThread(app.m_hEventThread);
  const HANDLE started[2] = {app.m_hThreadReady, app.m_hEventThread};
  if (WaitForMultipleObjects(2, started, FALSE, INFINITE) != WAIT_OBJECT_0) {
    (void)WaitForSingleObject(app.m_hEventThread, INFINITE);
    ForgetThread(app);
    return E_FAIL;
  }
  void* handler = nullptr;
  const HRESULT hr = CoGetInterfaceAndReleaseStream(stream, IID_IAppEventHandler, &handler);
  app.m_pEventHandler = SUCCEEDED(hr) ? static_cast<IAppEventHandler*>(handler) : nullptr;
  return hr;
}

}  // namespace

HRESULT CSbondApp::ConnectLiveLink() {
  HRESULT hr = S_OK;
  if (!m_hEventThread) hr = StartSinkThread(*this);
  if (m_pEventHandler) hr = m_pEventHandler->Enable();
  m_liveLinkOn = m_pEventHandler && SUCCEEDED(hr);
  return hr;
}

void CSbondApp::DisconnectLiveLink() {
  m_liveLinkOn = false;
  if (!m_pEventHandler) return;
  try {
    (void)m_pEventHandler->Disable();
  } catch (...) {
    m_pEventHandler = nullptr;
  }
}

void CSbondApp::EndLiveLink() {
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
