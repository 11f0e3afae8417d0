#include "cad/host/app_loader.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <utility>

#include "base/file_names.h"
#include "base/paths.h"
#include "base/text.h"
#include "cad/host/command_stack.h"
#include "cad/host/documents.h"
#include "cad/host/host.h"

namespace sb::cad::host {
namespace {

// Maps names to objects it does not own: removing or replacing an entry hands the old pointer back
// and deletes nothing.
class Registry final : public AcRxDictionary {
 public:
  AcRxObject* at(const ACHAR* key) const override {
    // A null key must stop here, because the lookup builds a std::wstring from it.
    if (!key) return nullptr;
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : it->second;
  }
  AcRxObject* atPut(const ACHAR* key, AcRxObject* obj) override {
    if (!key) return nullptr;
    // Indexing creates a null slot for a new key, so the exchange answers null for a first store
    // and the previous object for a replacement.
    AcRxObject*& slot = entries_[key];
    return std::exchange(slot, obj);
  }
  AcRxObject* remove(const ACHAR* key) override {
    if (!key) return nullptr;
    auto it = entries_.find(key);
    if (it == entries_.end()) return nullptr;
    AcRxObject* obj = it->second;
    entries_.erase(it);
    return obj;
  }
  bool has(const ACHAR* key) const override { return key && entries_.count(key); }

 private:
  std::map<std::wstring, AcRxObject*> entries_;
};

class Linker final : public AcRxDynamicLinker {
 public:
  explicit Linker(AppLoader& loader) : loader_(loader) {}
  bool registerAppMDIAware(void* appId) const override {
    AppRecord* app = loader_.FromId(appId);
    if (!app) return false;
    // Two flags keep "declared unaware" apart from "said nothing"; AnyNotMdiAware counts only the
    // former.
    app->mdi_aware = app->mdi_declared = true;
    return true;
  }
  bool registerAppNotMDIAware(void* appId) const override {
    AppRecord* app = loader_.FromId(appId);
    if (!app) return false;
    app->mdi_aware = false;
    app->mdi_declared = true;
    return true;
  }
  bool loadModule(const ACHAR* fileName, bool printErrors, bool) override {
    return fileName && loader_.Load(fileName, printErrors);
  }
  bool unloadModule(const ACHAR* fileName, bool) override {
    // Passes force as false, so a locked module is refused and stays loaded.
    return fileName && loader_.Unload(fileName, false);
  }

 private:
  AppLoader& loader_;
};

void Say(const std::wstring& text) {
  Console& c = Host::Get().console();
  c.EnsureLineStart();
  c.Print(text + L"\n");
}

}  // namespace

std::wstring AppRecord::Name() const { return sb::WideFromPath(path.filename()); }

AppLoader::AppLoader() : registry_(std::make_unique<Registry>()), linker_(std::make_unique<Linker>(*this)) {
  // The registry keeps a plain pointer, so linker_ must live as long as the entry can be looked
  // up.
  registry_->atPut(L"DynamicLinker", linker_.get());
}

AppLoader::~AppLoader() = default;

// Only compares addresses and never reads through id, so a null or stale pointer can be passed and
// simply finds nothing.
AppRecord* AppLoader::FromId(void* id) const {
  for (auto& a : apps_)
    if (a.get() == id) return a.get();
  return nullptr;
}

bool AppLoader::AnyNotMdiAware() const {
  return std::any_of(apps_.begin(), apps_.end(),
                     [](auto& a) { return a->mdi_declared && !a->mdi_aware; });
}

std::filesystem::path AppLoader::Resolve(const std::wstring& name) const {
  std::filesystem::path p = sb::PathFromWide(name);
  std::error_code ec;
  if (p.is_relative() && !std::filesystem::exists(p, ec)) {
    // As the host's own search: beside the program.
    std::filesystem::path beside = sb::ExecutablePath().parent_path() / p;
    if (std::filesystem::exists(beside, ec)) p = beside;
  }
  auto abs = std::filesystem::absolute(p, ec);
  if (ec) return p;
  auto canon = std::filesystem::weakly_canonical(abs, ec);
  return ec ? abs.lexically_normal() : canon;
}

AcRx::AppRetCode AppLoader::Send(AppRecord& app, AcRx::AppMsgCode msg) {
  // Starts as an error so that a handler that throws counts as a failure; during kInitAppMsg this
  // makes Load give the module up.
  AcRx::AppRetCode rc = AcRx::kRetError;
  // Saved and restored because a handler can cause another Send before it returns.
  AppRecord* saved = messaging_;
  messaging_ = &app;
  try {
    rc = app.entry(msg, app.id());
  } catch (...) {
    Say(Format(L"*Warning* \"%ls\" let an exception out of message %d.", app.Name().c_str(),
               static_cast<int>(msg)));
  }
  messaging_ = saved;
  return rc;
}

void AppLoader::Broadcast(AcRx::AppMsgCode msg) {
  // Copy: a message handler may load or unload applications.
  std::vector<AppRecord*> list;
  for (auto& a : apps_) list.push_back(a.get());
  // The lookup skips applications unloaded by an earlier handler; ones loaded during the broadcast
  // are not in the list and miss this message.
  for (AppRecord* a : list)
    if (FromId(a)) Send(*a, msg);
}

bool AppLoader::Load(const std::wstring& name, bool verbose) {
  if (name.empty()) {
    Say(L"No application name given.");
    return false;
  }
  std::filesystem::path path = Resolve(name);
  std::wstring shown = sb::WideFromPath(path);
  // The host knows an application by its file name: a second copy from
  // another folder would register the same commands again.
  for (auto& a : apps_)
    if (a->path == path || sb::EqualsNoCase(a->Name(), sb::WideFromPath(path.filename()))) {
      if (a->path == path)
        Say(Format(L"Application \"%ls\" is already loaded.", shown.c_str()));
      else
        Say(Format(L"Application \"%ls\" is already loaded from \"%ls\".", a->Name().c_str(),
                   sb::WideFromPath(a->path).c_str()));
      return false;
    }
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    Say(Format(L"Cannot load \"%ls\": the file does not exist.", shown.c_str()));
    return false;
  }
  if (!std::filesystem::is_regular_file(path, ec)) {
    Say(Format(L"Cannot load \"%ls\": not a file.", shown.c_str()));
    return false;
  }
  // Mapping a module runs its code: one that another user could have put
  // there or changed is refused before that.
  if (sb::Status trusted = sb::CheckTrustedFile(path); !trusted) {
    Say(Format(L"Cannot load \"%ls\": %ls.", shown.c_str(), trusted.message().c_str()));
    return false;
  }
  auto app = std::make_unique<AppRecord>();
  app->path = path;
  auto module = LoadModuleFile(path);
  if (!module) {
    Say(Format(L"Cannot load \"%ls\": %ls.", shown.c_str(), module.message().c_str()));
    return false;
  }
  app->module = *module;
  auto version = reinterpret_cast<AcrxGetApiVersionFn>(ModuleSymbol(app->module, "acrxGetApiVersion"));
  app->entry = reinterpret_cast<AcrxEntryPointFn>(ModuleSymbol(app->module, "acrxEntryPoint"));
  if (!app->entry || !version) {
    Say(Format(L"Cannot load \"%ls\": not an application of this host (it lacks %ls).", shown.c_str(),
               !app->entry ? L"acrxEntryPoint" : L"acrxGetApiVersion"));
    FreeModule(app->module);
    return false;
  }
  int v = version();
  if (v != kAcrxApiVersion) {
    Say(Format(L"Cannot load \"%ls\": it was built for interface version 0x%X; this host is 0x%X.",
               shown.c_str(), static_cast<unsigned>(v), static_cast<unsigned>(kAcrxApiVersion)));
    FreeModule(app->module);
    return false;
  }
  AppRecord* rec = app.get();
  apps_.push_back(std::move(app));
  if (Send(*rec, AcRx::kInitAppMsg) != AcRx::kRetOK) {
    Say(Format(L"Cannot load \"%ls\": the application refused to initialise.", shown.c_str()));
    ForgetApp(rec);
    return false;
  }
  // Each open drawing, made current while its message runs.
  DocumentManager& docs = Host::Get().documents();
  Document* current = docs.current();
  std::vector<Document*> list;
  for (auto& d : docs.docs()) list.push_back(d.get());
  for (Document* d : list) {
    docs.setCurDocument(d);
    if (FromId(rec)) Send(*rec, AcRx::kLoadDwgMsg);
  }
  if (current) docs.setCurDocument(current);
  if (verbose) Say(Format(L"%ls successfully loaded.", rec->Name().c_str()));
  return true;
}

// Drops what still refers to the module, then its code, then its record. Freeing first would leave
// commands and LISP entries pointing into unmapped code. The app pointer is dead on return.
void AppLoader::ForgetApp(AppRecord* app) {
  CommandStack& cmds = Host::Get().commands();
  for (auto& g : cmds.GroupsOwnedBy(app)) {
    Say(Format(L"*Warning* \"%ls\" left command group \"%ls\" registered; removed.", app->Name().c_str(),
               g.c_str()));
    cmds.removeGroup(g.c_str());
  }
  for (auto& d : Host::Get().documents().docs())
    for (auto it = d->lisp().begin(); it != d->lisp().end();)
      it = it->second.app == app ? d->lisp().erase(it) : std::next(it);
  FreeModule(app->module);
  apps_.erase(std::find_if(apps_.begin(), apps_.end(), [&](auto& a) { return a.get() == app; }));
}

bool AppLoader::Unload(const std::wstring& name, bool force) {
  std::filesystem::path path = Resolve(name);
  AppRecord* app = nullptr;
  // By its path, or its file name with or without the extension.
  const bool bare = sb::PathFromWide(name).extension().empty();
  for (auto& a : apps_)
    if (a->path == path || sb::EqualsNoCase(a->Name(), name) ||
        (bare && sb::EqualsNoCase(sb::WideFromPath(a->path.stem()), name)))
      app = a.get();
  if (!app) {
    Say(Format(L"Application \"%ls\" is not loaded.", name.c_str()));
    return false;
  }
  if (app->locked && !force) {
    Say(Format(L"Cannot unload \"%ls\": the application is locked (it stays loaded until QUIT).",
               app->Name().c_str()));
    return false;
  }
  std::wstring shown = app->Name();
  if (!force) {
    DocumentManager& docs = Host::Get().documents();
    Document* current = docs.current();
    std::vector<Document*> list;
    for (auto& d : docs.docs()) list.push_back(d.get());
    for (Document* d : list) {
      docs.setCurDocument(d);
      Send(*app, AcRx::kUnloadDwgMsg);
    }
    if (current) docs.setCurDocument(current);
  }
  Send(*app, AcRx::kUnloadAppMsg);
  ForgetApp(app);
  if (!force) Say(Format(L"%ls unloaded.", shown.c_str()));
  return true;
}

void AppLoader::UnloadAll() {
  while (!apps_.empty()) Unload(sb::WideFromPath(apps_.back()->path), true);
}

void AppLoader::LoadList(const std::filesystem::path& list) {
  std::error_code ec;
  if (!std::filesystem::exists(list, ec) && !std::filesystem::is_symlink(list, ec)) return;
  sb::Status trusted = sb::CheckTrustedFile(list);
  // Nothing in the per-user root is followed through a link.
  if (trusted && list.parent_path() == sb::UserRoot() && std::filesystem::is_symlink(list, ec))
    trusted = sb::Status::Error(L"it is a symbolic link, and nothing in the per-user folder is read through one");
  if (!trusted) {
    Say(Format(L"The startup list \"%ls\" is not read: %ls.", list.wstring().c_str(), trusted.message().c_str()));
    return;
  }
  std::ifstream in(list);
  if (!in) return;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t a = line.find_first_not_of(" \t");
    if (a == std::string::npos || line[a] == ';' || line[a] == '#') continue;
    line = line.substr(a, line.find_last_not_of(" \t") - a + 1);
    std::filesystem::path p(line);
    if (p.is_relative()) p = list.parent_path() / p;  // relative to the list's folder
    Load(sb::WideFromPath(p), false);
  }
}

void AppLoader::LoadStartupLists() {
  std::filesystem::path beside = sb::ExecutablePath().parent_path() / "acad.rx";
  std::filesystem::path user = sb::UserRoot() / "acad.rx";
  LoadList(beside);
  // When both paths are the same, a second pass would report each loaded module as already loaded.
  if (user != beside) LoadList(user);
}

}  // namespace sb::cad::host

using sb::cad::host::Host;

AcRxDictionary* acrxSysRegistry() { return &Host::Get().apps().registry(); }

bool acrxUnlockApplication(void* appId) {
  auto* app = Host::Get().apps().FromId(appId);
  if (!app) return false;
  // Lets an ordinary Unload proceed; nothing is unloaded here.
  app->locked = false;
  return true;
}

bool acrxLockApplication(void* appId) {
  auto* app = Host::Get().apps().FromId(appId);
  if (!app) return false;
  app->locked = true;
  return true;
}

bool acrxAppIsLocked(void* appId) {
  auto* app = Host::Get().apps().FromId(appId);
  return app && app->locked;
}

void acrxBuildClassHierarchy() {}

void acdbFail(const ACHAR* text) {
  sb::cad::host::Console& c = Host::Get().console();
  c.EnsureLineStart();
  c.Print(std::wstring(L"*** ") + (text ? text : L"") + L"\n");
}

void sbcadNoteFailure(const ACHAR* text) { Host::Get().NoteFailure(text ? text : L""); }
