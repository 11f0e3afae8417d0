#include "sheetapp/serve.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "base/files/atomic_replace.h"
#include "base/paths.h"
#include "base/text.h"
#include "com/error_info.h"
#include "com/activation.h"
#include "com/apartment.h"
#include "com/running_object_table.h"
#include "com/server_busy.h"
#include "sheetapp/client_turns.h"
#include "sheet/engine/ids.h"
#include "sheetapp/server_ids.h"
#include "win/kernel.h"

namespace sb::sheetapp {

namespace {

using sb::sheet::engine::CLSID_Application;

// Activation hands out the one application of this server, as a running
// spreadsheet does for every caller that reaches it.
class ApplicationFactory final : public IClassFactory {
 public:
  explicit ApplicationFactory(IDispatch* app) : app_(app) { app_->AddRef(); }
  ~ApplicationFactory() { app_->Release(); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
      *ppv = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // Lives on the server's stack for the whole run.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs_; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    return app_->QueryInterface(riid, ppv);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

 private:
  IDispatch* app_;
  std::atomic<ULONG> refs_{1};
};

// ": <why>" from the thread's error object, or "" when the failure left none.
std::string ReasonOfLastFailure() {
  IErrorInfo* info = nullptr;
  if (GetErrorInfo(0, &info) != S_OK || !info) return {};
  BSTR text = nullptr;
  std::string out;
  if (SUCCEEDED(info->GetDescription(&text)) && text) out = ": " + sb::ToUtf8(text);
  SysFreeString(text);
  info->Release();
  return out;
}

void Say(const ServeOptions& o, const char* text) {
  if (!o.embedding) std::fprintf(stderr, "%s: %s\n", o.program.c_str(), text);
}

}  // namespace

std::filesystem::path PidFile(const std::string& program) { return sb::RuntimeDir() / (program + ".pid"); }

int Serve(const ServeOptions& o) {
  const char* program = o.program.c_str();
  // The signals are taken by one thread of ours; every thread made from here
  // on inherits the mask.
  sigset_t signals;
  sigemptyset(&signals);
  for (int s : {SIGUSR1, SIGTERM, SIGINT, SIGHUP}) sigaddset(&signals, s);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  if (FAILED(CoInitialize(nullptr))) {
    std::fprintf(stderr, "%s: cannot enter a COM apartment\n", program);
    return 1;
  }
  IUnknown* running = nullptr;
  if (SUCCEEDED(GetActiveObject(CLSID_Application, nullptr, &running))) {
    running->Release();
    std::fprintf(stderr, "%s: a spreadsheet server is running already\n", program);
    CoUninitialize();
    return 1;
  }
  if (o.write_registration() != ERROR_SUCCESS) {
    std::fprintf(stderr, "%s: cannot write the registration to HKEY_CLASSES_ROOT\n", program);
    CoUninitialize();
    return 1;
  }

  // Long enough for the pauses within one operation of a client (its own
  // work between calls), short enough that a client holding a link open
  // between operations does not keep others out for long.
  // Never destroyed: the connections' threads ask it until the process ends.
  static auto* turns = new ClientTurns(std::chrono::seconds(2));
  sb::com::SetCallAdmission({[](long pid) { return turns->Admit(pid); }, [](long pid) { turns->Gone(pid); }});

  const DWORD main_thread = GetCurrentThreadId();
  // Another thread may ask for the end (a signal, a spreadsheet that died).
  ServerHooks hooks{[](bool on) { sb::com::SetServerBusy(on); },
                    [main_thread] {
                      if (GetCurrentThreadId() == main_thread)
                        PostQuitMessage(0);
                      else
                        PostThreadMessageW(main_thread, WM_QUIT, 0, 0);
                    },
                    main_thread};
  MSG first;
  PeekMessageW(&first, nullptr, 0, 0, PM_NOREMOVE);  // the queue, before anyone posts to it
  ServedObjects objects;
  if (!o.make(hooks, &objects) || !objects.application) {
    if (objects.server) objects.server->Release();
    CoUninitialize();
    return 1;
  }
  IDispatch* app = objects.application;
  IDispatch* server = objects.server;
  ApplicationFactory factory(app);
  DWORD app_cookie = 0, server_cookie = 0, class_cookie = 0;
  // The running objects first, so that whoever waits for the class object
  // finds the application running too.
  if (!server || FAILED(RegisterActiveObject(app, CLSID_Application, ACTIVEOBJECT_STRONG, &app_cookie)) ||
      FAILED(RegisterActiveObject(server, CLSID_SheetServer, ACTIVEOBJECT_STRONG, &server_cookie)) ||
      FAILED(CoRegisterClassObject(CLSID_Application, &factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE,
                                   &class_cookie))) {
    std::fprintf(stderr, "%s: cannot register the spreadsheet application%s\n", program, ReasonOfLastFailure().c_str());
    if (app_cookie) RevokeActiveObject(app_cookie, nullptr);
    if (server_cookie) RevokeActiveObject(server_cookie, nullptr);
    if (o.on_end) o.on_end();
    if (server) server->Release();
    app->Release();
    CoUninitialize();
    return 1;
  }
  // Whole or not at all: the clients read it to find the server.
  if (sb::Status s = sb::ReplaceFile(PidFile(o.program), std::to_string(getpid()) + "\n",
                                     {.mode = sb::ReplaceOptions::Mode::kPrivate});
      !s)
    std::fprintf(stderr, "%s\n", sb::ToUtf8(s.message()).c_str());

  std::thread([signals, main_thread] {
    for (;;) {
      int sig = 0;
      if (sigwait(&signals, &sig) != 0) continue;
      if (sig == SIGUSR1) {
        sb::com::SetServerBusy(false);
        continue;
      }
      PostThreadMessageW(main_thread, WM_QUIT, 0, 0);
      return;
    }
  }).detach();

  const std::string serving = "serving as the running spreadsheet application (\"" + o.program + " quit\" ends it)";
  Say(o, serving.c_str());
  if (o.on_ready) o.on_ready(hooks);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (!msg.hwnd && msg.message >= WM_APP && o.on_posted)
      o.on_posted(msg);
    else
      DispatchMessageW(&msg);
  }

  CoRevokeClassObject(class_cookie);
  RevokeActiveObject(server_cookie, nullptr);
  RevokeActiveObject(app_cookie, nullptr);
  std::error_code ignored;
  std::filesystem::remove(PidFile(o.program), ignored);
  if (o.on_end) o.on_end();
  server->Release();
  app->Release();
  CoUninitialize();
  Say(o, "the spreadsheet server has ended");
  return 0;
}

}  // namespace sb::sheetapp
