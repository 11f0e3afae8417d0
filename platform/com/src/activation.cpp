// Activation: class objects registered here or by other processes, in-process
// servers and local servers from HKEY_CLASSES_ROOT (see com/activation.h).
#include "com/activation.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

#include "base/text.h"
#include "base/trace.h"
#include "com/dispatch.h"
#include "registration_cache.h"
#include "remote_connection.h"
#include "remote_server.h"
#include "thread_channel.h"
#if __has_include("win/module.h")
#include "win/module.h"
#define SB_COM_HAVE_MODULES 1
#endif
#include "win/shell.h"
#include "win/winreg.h"

// Handed to the spawn calls in StartServer, so a started server inherits this process's
// environment.
extern char** environ;

namespace sb::com {
namespace {

// One CoRegisterClassObject call. `name` and `file` stay empty unless the context includes a local
// or remote server; CoRevokeClassObject goes by `name` to know whether there is a binding and a
// registration file to undo.
struct ClassEntry {
  GUID clsid{};
  DWORD context = 0;
  std::string name;  // bound for other processes when non-empty
  std::filesystem::path file;
  std::shared_ptr<KeptRef> object;
};

// `mu` guards both `next` and `entries`. Cookies are counted up before use, so the first is 1. The
// map is ordered by cookie, so of several matching registrations RegisteredHere takes the one with
// the lowest.
struct ClassTable {
  std::mutex mu;
  DWORD next = 0;
  std::map<DWORD, ClassEntry> entries;
};
// Allocated once and not deleted, so classes can still be looked up or revoked while static
// objects are being destroyed at exit.
ClassTable& Classes() {
  static auto* table = new ClassTable;
  return *table;
}

// Both sides must build the same text: the registering process binds the object under it, and
// RunningClassObject asks for it in another process.
std::string ClassName(REFCLSID clsid) { return "class:" + GuidText(clsid); }

// The default value of HKEY_CLASSES_ROOT\CLSID\{clsid}\<subkey>; false when absent.
bool ClassValue(REFCLSID clsid, const wchar_t* subkey, std::wstring& out) {
  std::wstring path = L"CLSID\\" + FromUtf8(GuidText(clsid)) + L"\\" + subkey;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0, size = 0;
  bool ok = RegQueryValueExW(key, nullptr, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
            (type == REG_SZ || type == REG_EXPAND_SZ);
  if (ok) {
    // One character more than the stored size, so the text is terminated even when the stored
    // value is not. With four-byte wchar_t, 40 stored bytes give 11 characters and a 44-byte
    // buffer.
    std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    ok = RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size) ==
         ERROR_SUCCESS;
    // Cuts off the padding and any stored terminator. A value that ends up empty is reported as
    // absent.
    value.resize(std::wcslen(value.c_str()));
    out = value;
  }
  RegCloseKey(key);
  return ok && !out.empty();
}

// Uses up the caller's reference to `object` whether or not the query succeeds; on success the
// caller is left with just the reference in *ppv.
HRESULT Ask(IUnknown* object, REFIID riid, LPVOID* ppv) {
  HRESULT hr = object->QueryInterface(riid, ppv);
  object->Release();
  return hr;
}

// `*found` tells "no such class here" from "registered, but handing it out failed".
// CoGetClassObject ends its search in the second case and returns that error.
HRESULT RegisteredHere(REFCLSID clsid, DWORD context, const std::shared_ptr<Apartment>& apartment, REFIID riid,
                       LPVOID* ppv, bool* found) {
  std::shared_ptr<KeptRef> kept;
  {
    ClassTable& t = Classes();
    std::lock_guard lock(t.mu);
    // One shared context bit is enough: a class registered for CLSCTX_LOCAL_SERVER matches a
    // request for CLSCTX_INPROC | CLSCTX_LOCAL_SERVER, but not one for CLSCTX_INPROC alone.
    for (auto& [cookie, entry] : t.entries)
      if (entry.clsid == clsid && (entry.context & context)) {
        // The copied pointer keeps the object alive if the entry is revoked meanwhile. ObjectFor
        // and QueryInterface then run without the lock, so an object that registers or revokes a
        // class in turn does not deadlock on it.
        kept = entry.object;
        break;
      }
  }
  *found = kept != nullptr;
  if (!kept) return REGDB_E_CLASSNOTREG;
  IUnknown* object = nullptr;
  if (HRESULT hr = ObjectFor(kept, apartment, &object); FAILED(hr)) return hr;
  return Ask(object, riid, ppv);
}

// `*found` only says that the registry names a module; loading it or getting the class object may
// still fail.
HRESULT InprocServer(REFCLSID clsid, REFIID riid, LPVOID* ppv, bool* found) {
  std::wstring module;
  *found = ClassValue(clsid, L"InprocServer32", module);
  if (!*found) return REGDB_E_CLASSNOTREG;
#ifndef SB_COM_HAVE_MODULES
  // Module loading has not landed in this build of the Windows stand-in.
  (void)riid;
  (void)ppv;
  return CO_E_DLLNOTFOUND;
#else
  HMODULE handle = LoadLibraryW(module.c_str());
  if (!handle) return CO_E_DLLNOTFOUND;
  using GetClassObject = HRESULT (*)(REFCLSID, REFIID, LPVOID*);
  auto entry = reinterpret_cast<GetClassObject>(reinterpret_cast<void*>(GetProcAddress(handle, "DllGetClassObject")));
  if (!entry) {
    FreeLibrary(handle);
    return CO_E_ERRORINDLL;
  }
  // The module stays loaded for the class objects it hands out.
  return entry(clsid, riid, ppv);
#endif
}

// The variable counts only when its whole text is a number above zero: "1500" gives 1500, while
// "1500ms", "0" and an empty text give the default.
DWORD StartTimeoutMs() {
  if (const char* text = std::getenv("SHEETBOND_COM_SERVER_TIMEOUT_MS")) {
    char* end = nullptr;
    unsigned long ms = std::strtoul(text, &end, 10);
    if (end != text && *end == '\0' && ms > 0) return static_cast<DWORD>(ms);
  }
  return kLocalServerStartTimeoutMs;
}

// A class object another process of this user registered; false in *found
// when none answers.
HRESULT RunningClassObject(REFCLSID clsid, REFIID riid, LPVOID* ppv, bool* found) {
  *found = false;
  const std::filesystem::path file = ClassFile(clsid);
  Registration where;
  // A file left by a dead process is ignored, as is one of our own, since RegisteredHere answers
  // for this process. These cases return S_OK with *ppv unfilled, so callers must look at `*found`
  // before the result.
  if (!ReadRegistrationCached(file, where) || where.pid == ::getpid() || !ProcessAlive(where.pid)) return S_OK;
  IUnknown* object = nullptr;
  HRESULT hr = BindRemote(where.socket, ClassName(clsid), &object);
  // These two count as "not running", which lets LocalServer start the program or go on polling.
  // Other failures are final.
  if (hr == RPC_S_SERVER_UNAVAILABLE_HR || hr == MK_E_UNAVAILABLE) return S_OK;
  *found = true;
  if (FAILED(hr)) return hr;
  return Ask(object, riid, ppv);
}

// Starts the program of a LocalServer32 command line; its pid, or -1.
// A thread of ours reaps it when it ends and raises `ended`.
pid_t StartServer(const std::wstring& command, std::shared_ptr<std::atomic<bool>> ended) {
  std::vector<std::wstring> wide = SplitCommandLineW(command);
  if (wide.empty() || wide[0].empty()) return -1;
  wide.push_back(L"-Embedding");
  std::vector<std::string> args;
  for (const std::wstring& a : wide) args.push_back(ToUtf8(a));
  std::vector<char*> argv;
  // The pointers lead into the strings of `args`, so `args` must be complete before this loop and
  // unchanged until the spawn.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  // The platform starts a server on its own, not as the caller's child: it
  // shares none of the caller's standard streams, so a caller whose output
  // is read to its end (a pipe) is not kept waiting by the server it started.
  posix_spawn_file_actions_t streams;
  posix_spawn_file_actions_init(&streams);
  posix_spawn_file_actions_addopen(&streams, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&streams, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&streams, 2, "/dev/null", O_WRONLY, 0);
  // A bare program name is looked for on PATH, as the platform's search does.
  int rc = args[0].find('/') == std::string::npos ? posix_spawnp(&pid, argv[0], &streams, nullptr, argv.data(), environ)
                                                  : posix_spawn(&pid, argv[0], &streams, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&streams);
  if (rc != 0) return -1;
  // The thread holds its own share of `ended`, because LocalServer may have returned long before
  // the server exits.
  std::thread([pid, ended] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ended->store(true);
  }).detach();
  SB_TRACE("com", "started local server %s (pid %d)", args[0].c_str(), static_cast<int>(pid));
  return pid;
}

// Uses a server that is already running if there is one; otherwise starts the registered program
// and polls until its class appears, it exits or time runs out.
HRESULT LocalServer(REFCLSID clsid, REFIID riid, LPVOID* ppv, bool* found) {
  bool running = false;
  HRESULT hr = RunningClassObject(clsid, riid, ppv, &running);
  if (running) {
    *found = true;
    return hr;
  }
  std::wstring command;
  *found = ClassValue(clsid, L"LocalServer32", command);
  if (!*found) return REGDB_E_CLASSNOTREG;
  auto ended = std::make_shared<std::atomic<bool>>(false);
  pid_t pid = StartServer(command, ended);
  if (pid < 0) return CO_E_SERVER_EXEC_FAILURE;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(StartTimeoutMs());
  while (std::chrono::steady_clock::now() < deadline) {
    // Asked before `ended` is checked, and whichever process registered the class will do. A
    // program that hands over to another process and exits therefore still succeeds if the class
    // is registered by then.
    hr = RunningClassObject(clsid, riid, ppv, &running);
    if (running) return hr;
    if (ended->load()) {
      SB_TRACE("com", "local server (pid %d) ended without registering", static_cast<int>(pid));
      return CO_E_SERVER_EXEC_FAILURE;
    }
    Sleep(5);
  }
  // It did not come up in time: it is of no use to anybody now.
  ::kill(pid, SIGTERM);
  return CO_E_SERVER_EXEC_FAILURE;
}

}  // namespace
}  // namespace sb::com

using namespace sb::com;

// Looks in this process's registrations first, then for an in-process server, then for a local
// one, as far as the context allows.
HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, COSERVERINFO* pServerInfo, REFIID riid,
                         LPVOID* ppv) {
  if (!ppv) return E_INVALIDARG;
  *ppv = nullptr;
  if (pServerInfo) return E_INVALIDARG;
  const DWORD servers = CLSCTX_INPROC | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
  if (!(dwClsContext & servers)) return E_INVALIDARG;
  std::shared_ptr<Apartment> apartment = Apartment::Current();
  if (!apartment) return CO_E_NOTINITIALIZED;

  bool found = false;
  HRESULT hr = RegisteredHere(rclsid, dwClsContext, apartment, riid, ppv, &found);
  if (found) return hr;
  // Kept for the last return: when a module fails to load and no local server is registered
  // either, the caller gets CO_E_DLLNOTFOUND rather than REGDB_E_CLASSNOTREG.
  HRESULT inproc = REGDB_E_CLASSNOTREG;
  if (dwClsContext & CLSCTX_INPROC) {
    inproc = InprocServer(rclsid, riid, ppv, &found);
    if (SUCCEEDED(inproc)) return inproc;
  }
  if (dwClsContext & (CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)) {
    hr = LocalServer(rclsid, riid, ppv, &found);
    if (found) return hr;
  }
  return inproc;
}

HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_INVALIDARG;
  *ppv = nullptr;
  IClassFactory* factory = nullptr;
  HRESULT hr = CoGetClassObject(rclsid, dwClsContext, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  hr = factory->CreateInstance(pUnkOuter, riid, ppv);
  // The factory is needed for one call only and is released whether or not that call succeeded.
  factory->Release();
  return hr;
}

HRESULT CoRegisterClassObject(REFCLSID rclsid, IUnknown* pUnk, DWORD dwClsContext, DWORD, LPDWORD lpdwRegister) {
  if (!pUnk || !lpdwRegister) return E_INVALIDARG;
  *lpdwRegister = 0;
  std::shared_ptr<Apartment> apartment = Apartment::Current();
  if (!apartment) return CO_E_NOTINITIALIZED;
  ClassEntry entry{rclsid, dwClsContext, {}, {}, apartment->Keep(pUnk)};
  if (dwClsContext & (CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)) {
    // Obtained before anything is published, so a failure here leaves nothing to undo.
    auto socket = ServerSocket();
    if (!socket) return FailWithReason(sb::Status::Error(socket.message()));
    entry.name = ClassName(rclsid);
    entry.file = ClassFile(rclsid);
    // Bound before the file is written: a process that reads the file may ask for the name at
    // once. If writing fails, the binding is taken back.
    AddBinding(entry.name, entry.object);
    if (sb::Status written = WriteRegistration(entry.file, {static_cast<long>(::getpid()), *socket}); !written) {
      RemoveBinding(entry.name, entry.object.get());
      return FailWithReason(written);
    }
  }
  ClassTable& t = Classes();
  std::lock_guard lock(t.mu);
  *lpdwRegister = ++t.next;
  t.entries[*lpdwRegister] = std::move(entry);
  return S_OK;
}

HRESULT CoRevokeClassObject(DWORD dwRegister) {
  ClassEntry entry;
  {
    ClassTable& t = Classes();
    std::lock_guard lock(t.mu);
    auto it = t.entries.find(dwRegister);
    if (it == t.entries.end()) return CO_E_OBJNOTREG;
    // Moved into a variable that outlives the lock, so whatever dropping the object sets off runs
    // with the table unlocked.
    entry = std::move(it->second);
    t.entries.erase(it);
  }
  if (!entry.name.empty()) {
    RemoveBinding(entry.name, entry.object.get());
    Registration now;
    // Another process may have registered the same class since and replaced the file; it is
    // removed only while it still names this process.
    if (ReadRegistration(entry.file, now) && now.pid == ::getpid()) {
      std::error_code ec;
      std::filesystem::remove(entry.file, ec);
    }
  }
  return S_OK;
}

// Only a proxy has a server to reach, so its channel is pinged and the outcome returned; an object
// that is not a proxy gets S_OK.
HRESULT OleRun(IUnknown* pUnknown) {
  if (!pUnknown) return E_INVALIDARG;
  if (Proxy* proxy = Proxy::From(pUnknown)) return proxy->channel().Ping();
  return S_OK;
}
