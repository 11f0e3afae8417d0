#include "app/sbond_app.h"

#include <cwchar>
#include <string>

#include "base/text.h"
#include "export/link_switch.h"
#include "framework/host_backend.h"
#include "livelink/change_queue.h"
#include "livelink/queue_timer.h"
#include "settings/settings_registry.h"
#include "ui/module_help.h"

namespace {

constexpr UINT kQueueTimerPeriod = 1000;

}  // namespace

CSbondApp::CSbondApp() {
  SetResourceModule(this);
  SetLiveLink(this);
  SetExportLinkSwitch(this);
  SetModuleHelp([] { TheSbondApp().ShowHelp(); });
}

CSbondApp::~CSbondApp() {
  SetModuleHelp(nullptr);
  SetExportLinkSwitch(nullptr);
  SetLiveLink(nullptr);
  SetResourceModule(nullptr);
}

bool CSbondApp::IsMainThread() const { return m_mainThread == 0 || m_mainThread == GetCurrentThreadId(); }

AcRx::AppRetCode CSbondApp::OnInitApp() {
  SetMainThread(GetCurrentThreadId());
  // A failed timer or event only means the live link never applies changes;
  // the module still loads.
  m_nTimerId = SetTimer(nullptr, 0, kQueueTimerPeriod, &QueueTimerProc);
  ApplyBusyEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // The module's dialogs take their person's actions from the host's input.
  sb::ui::InstallHostBackend();
  return AcRx::kRetOK;
}

AcRx::AppRetCode CSbondApp::OnUnloadApp() {
  if (m_nTimerId != 0) {
    (void)KillTimer(nullptr, m_nTimerId);
    m_nTimerId = 0;
  }
  EndLiveLink();
  if (ApplyBusyEvent) {
    (void)CloseHandle(ApplyBusyEvent);
    ApplyBusyEvent = nullptr;
  }
  // Changes still queued go with the module.
  TheChangeQueue().Clear();
  if (m_hHelpLib) {
    (void)FreeLibrary(m_hHelpLib);
    m_hHelpLib = nullptr;
  }
  return AcRx::kRetOK;
}

AcRx::AppRetCode CSbondApp::OnLoadDwg() {
  (void)m_lisp.DefineFunctions();
  (void)ads_queueexpr(L"(C:init_sbond)");
  return AcRx::kRetOK;
}

AcRx::AppRetCode CSbondApp::OnUnloadDwg() {
  (void)m_lisp.UndefineFunctions();
  return AcRx::kRetOK;
}

AcRx::AppRetCode CSbondApp::OnInvkSubr() {
  (void)m_lisp.InvokeFunction();
  return AcRx::kRetOK;
}

void CSbondApp::ShowHelp() {
  if (!m_hHelpLib) {
    m_hHelpLib = LoadLibraryW(L"hhctrl.ocx");
    if (!m_hHelpLib) return;
  }
  // Ordinal 14 is the ANSI entry of HTML Help.
  using HtmlHelpAFn = HWND (*)(HWND, LPCSTR, UINT, DWORD_PTR);
  auto htmlHelp = reinterpret_cast<HtmlHelpAFn>(GetProcAddress(m_hHelpLib, MAKEINTRESOURCEA(14)));
  if (!htmlHelp) return;
  const wchar_t* dir = ModuleDirectory();
  std::wstring path = dir ? std::wstring(dir) + L"/sbond.chm" : std::wstring();
  // This platform's ANSI code page is UTF-8.
  std::string ansi = sb::ToUtf8(path);
  (void)htmlHelp(nullptr, ansi.c_str(), 0, 0);
}

namespace {

// The one application object: constructed before the module's attach runs,
// destroyed after its detach.
CSbondApp theApp;

}  // namespace

CSbondApp& TheSbondApp() { return theApp; }

void CSbondApp::LoadTransferSettings(TransferSettings& settings) { ::LoadTransferSettings(settings); }

bool CSbondApp::SaveTransferSettings(const TransferSettings& settings) {
  return ::SaveTransferSettings(settings);
}
