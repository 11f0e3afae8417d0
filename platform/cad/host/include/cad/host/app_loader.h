#pragma once
// Loaded applications: loading and checking a module, its messages in the
// host's order, locking, unloading. See cad/rxapp.h for the message order.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cad/rxapp.h"
#include "cad/rxregistry.h"
#include "cad/host/module_loader.h"

namespace sb::cad::host {

class Document;

class AppRecord {
 public:
  std::filesystem::path path;  // as found (absolute, normalised)
  LoadedModule module;
  AcrxEntryPointFn entry = nullptr;
  bool locked = true;
  bool mdi_aware = false;
  bool mdi_declared = false;
  std::vector<int (*)()> direct_functions;  // acedRegFunc, by function code
  std::wstring Name() const;                // the file name
  void* id() { return this; }
};

class AppLoader {
 public:
  AppLoader();
  ~AppLoader();

  // Loads the module (APPLOAD, --load, startup lists). Prints what happened
  // when verbose (failures are always printed). Answers true when loaded
  // now; false when it failed or was loaded already.
  bool Load(const std::wstring& name, bool verbose);
  // ARX Unload: false (with a message) when not loaded or locked, unless
  // force (QUIT).
  bool Unload(const std::wstring& name, bool force);
  void UnloadAll();
  // The startup lists "acad.rx" beside the program and in the per-user root.
  void LoadStartupLists();
  void LoadList(const std::filesystem::path& list);

  // Sends a message to every application in load order (kLoadDwgMsg, ...).
  void Broadcast(AcRx::AppMsgCode msg);
  AcRx::AppRetCode Send(AppRecord& app, AcRx::AppMsgCode msg);
  // The application whose message is running (for acedDefun, acedRegFunc,
  // addCommand); null outside messages.
  AppRecord* MessagingApp() const { return messaging_; }
  AppRecord* FromId(void* id) const;
  const std::vector<std::unique_ptr<AppRecord>>& apps() const { return apps_; }
  // Runs fn as if the application's message were running (LISP calls into a
  // module count as the module's).
  template <typename Fn>
  void AsApp(AppRecord* app, Fn&& fn) {
    AppRecord* saved = messaging_;
    messaging_ = app;
    fn();
    messaging_ = saved;
  }

  AcRxDictionary& registry() { return *registry_; }
  // True when an application declared that it works with one drawing only.
  bool AnyNotMdiAware() const;

 private:
  std::filesystem::path Resolve(const std::wstring& name) const;
  void ForgetApp(AppRecord* app);

  std::vector<std::unique_ptr<AppRecord>> apps_;
  AppRecord* messaging_ = nullptr;
  std::unique_ptr<AcRxDictionary> registry_;
  std::unique_ptr<AcRxDynamicLinker> linker_;
};

}  // namespace sb::cad::host
