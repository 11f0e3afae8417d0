// This process as a server (see remote_server.h): the listening socket, the
// peer check on every connection, the bound names and the registration files.
#include "remote_server.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "base/file_names.h"
#include "base/files/atomic_replace.h"
#include "base/paths.h"
#include "base/file_names.h"
#include "base/text.h"
#include "base/trace.h"
#include "com/error_info.h"
#include "com/remote/wire_socket.h"
#include "com/server_busy.h"
#include "remote_connection.h"

namespace sb::com {
namespace fs = std::filesystem;

namespace {

// Stands alone and publishes no other data, so the relaxed load in ServerBusy is enough.
std::atomic<bool> g_busy{false};

struct Server {
  std::mutex mu;
  fs::path socket;
  int listener = -1;
  std::map<std::string, std::shared_ptr<KeptRef>> bindings;
};
// Never destroyed: the accept thread and reader threads outlive main().
Server& TheServer() {
  static auto* server = new Server;
  return *server;
}

void RemoveSocketAtExit() {
  Server& s = TheServer();
  // Read without the lock: the path is set before this handler is registered and does not change
  // afterwards.
  if (!s.socket.empty()) ::unlink(s.socket.c_str());
}

void AcceptLoop(int listener) {
  for (;;) {
    int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      // A signal, or a client that gave up before it was accepted, says nothing about the
      // listener, so the loop goes on.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    wire::UniqueFd peer(fd);
    // Only the user who runs this server may call it.
    if (!wire::PeerIsOwnUser(peer.get())) {
      SB_TRACE("com", "refusing a connection from another user");
      // Leaving the iteration destroys `peer`, which closes the refused socket before any message
      // is read from it.
      continue;
    }
    Connection::Start(std::move(peer), false);
  }
}

// Sockets of servers that were killed stay behind; the next server to start
// clears them away.
void RemoveDeadSockets(const fs::path& dir) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("com-", 0) != 0 || entry.path().extension() != ".sock") continue;
    // Skips "com-" and stops at the dot, so "com-1234.sock" gives 1234. A name without a number
    // gives 0 and is left alone, as is this process's own socket.
    long pid = std::strtol(name.c_str() + 4, nullptr, 10);
    if (pid > 0 && pid != ::getpid() && !ProcessAlive(pid)) fs::remove(entry.path(), ec);
  }
}

}  // namespace

Result<fs::path> ServerSocket() {
  Server& s = TheServer();
  // Held through the whole setup, so threads asking at the same time get one socket and one accept
  // thread. The path is stored only once listening works; after a failure the next call tries
  // again.
  std::lock_guard lock(s.mu);
  if (!s.socket.empty()) return s.socket;
  fs::path path = RuntimeDir() / ("com-" + std::to_string(::getpid()) + ".sock");
  Result<UniqueFd> listener = wire::Listen(path);
  if (!listener) {
    SB_TRACE("com", "cannot serve: %s", ToUtf8(listener.message()).c_str());
    return listener.status();
  }
  s.socket = path;
  s.listener = listener->release();
  RemoveDeadSockets(path.parent_path());
  std::atexit(RemoveSocketAtExit);
  std::thread(AcceptLoop, s.listener).detach();
  SB_TRACE("com", "serving at %s", path.c_str());
  return path;
}

void AddBinding(const std::string& name, std::shared_ptr<KeptRef> object) {
  Server& s = TheServer();
  std::lock_guard lock(s.mu);
  s.bindings[name] = std::move(object);
}

void RemoveBinding(const std::string& name, const KeptRef* object) {
  // Declared outside the locked block so that the binding's reference is dropped after the mutex
  // is free. Letting go of an object can run its own code, and if that came back to the bindings
  // it would block on this non-recursive mutex.
  std::shared_ptr<KeptRef> gone;
  Server& s = TheServer();
  {
    std::lock_guard lock(s.mu);
    auto it = s.bindings.find(name);
    // The object must match as well as the name: if A was bound, then B under the same name,
    // removing A late leaves B's binding in place.
    if (it == s.bindings.end() || it->second.get() != object) return;
    gone = std::move(it->second);
    s.bindings.erase(it);
  }
}

std::shared_ptr<KeptRef> FindBinding(const std::string& name) {
  Server& s = TheServer();
  std::lock_guard lock(s.mu);
  auto it = s.bindings.find(name);
  // Hands out a shared reference, so the object stays held for the caller even if the name is
  // removed right afterwards.
  return it == s.bindings.end() ? nullptr : it->second;
}

bool ServerBusy() { return g_busy.load(std::memory_order_relaxed); }

// Leaves the message as the calling thread's COM error info and returns E_FAIL. If the error
// object cannot be made, the caller still gets E_FAIL, only without the text.
HRESULT FailWithReason(const Status& why) {
  SB_TRACE("com", "%s", ToUtf8(why.message()).c_str());
  ICreateErrorInfo* create = nullptr;
  if (SUCCEEDED(CreateErrorInfo(&create))) {
    // A copy of its own, because SetDescription takes a pointer to non-const characters.
    std::wstring text = why.message();
    create->SetDescription(text.data());
    IErrorInfo* info = nullptr;
    if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
      SetErrorInfo(0, info);
      info->Release();
    }
    create->Release();
  }
  return E_FAIL;
}

Status WriteRegistration(const fs::path& file, const Registration& what) {
  try {
    EnsurePrivateDir(file.parent_path());
  } catch (const fs::filesystem_error& e) {
    return Status::SystemError(L"cannot create " + WideFromPath(file.parent_path()), e.code().value());
  }
  if (Status s = CheckPrivateDir(file.parent_path()); !s) return s;
  // Two lines, the pid and then the socket path, in the order ReadRegistration expects them.
  std::string text = std::to_string(what.pid) + '\n' + what.socket.string() + '\n';
  return sb::ReplaceFile(file, text, {.mode = sb::ReplaceOptions::Mode::kPrivate});
}

bool ReadRegistration(const fs::path& file, Registration& out) {
  // In the runtime folder: never read through a link.
  sb::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return false;
  char buffer[4096];
  ssize_t n;
  // One successful read is enough: a pid and a Unix socket path, which Linux limits to about a
  // hundred bytes, fit easily in 4096.
  do n = ::read(fd.get(), buffer, sizeof buffer);
  while (n < 0 && errno == EINTR);
  if (n <= 0) return false;
  std::istringstream in(std::string(buffer, static_cast<std::size_t>(n)));
  std::string pid, socket;
  if (!std::getline(in, pid) || !std::getline(in, socket) || socket.empty()) return false;
  try {
    out.pid = std::stol(pid);
  } catch (const std::exception&) {
    return false;
  }
  out.socket = socket;
  // `out` may already have been written when this returns false, so callers must go by the result.
  return out.pid > 0;
}

bool ProcessAlive(long pid) {
  // Signal 0 only tests for existence, and EPERM means the process exists but belongs to someone
  // else. Zero and negative numbers are turned away first, since kill() takes them as process
  // groups.
  if (pid <= 0 || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM)) return false;
  // A process that has ended but not been reaped yet still answers kill().
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  // The command name stands in parentheses and may contain some itself, so the last one counts. In
  // "42 (a) b) Z 1" it is at index 8 and the state at 10: Z, a zombie, counts as ended. When the
  // line cannot be read, the process is taken to be alive.
  const auto close = line.rfind(')');
  if (close == std::string::npos || close + 2 >= line.size()) return true;
  const char state = line[close + 2];
  return state != 'Z' && state != 'X';
}

std::string GuidText(REFGUID guid) {
  wchar_t text[CHARS_IN_GUID];
  StringFromGUID2(guid, text, CHARS_IN_GUID);
  return ToUtf8(text);
}

// The same GUID text names the file in both folders, so a class's registration and its running
// object are kept apart by folder alone.
fs::path ClassFile(REFCLSID clsid) { return RuntimeDir() / "classes" / GuidText(clsid); }
fs::path ActiveFile(REFCLSID clsid) { return RuntimeDir() / "running" / GuidText(clsid); }

namespace {
// Never destroyed, as TheServer: reader threads ask it until the process ends.
struct AdmissionSlot {
  std::mutex mu;
  std::shared_ptr<const CallAdmission> admission;
};
AdmissionSlot& TheAdmission() {
  static auto* slot = new AdmissionSlot;
  return *slot;
}

// Copies the pointer under the lock and lets callers invoke the callbacks after it is released. A
// callback may therefore call SetCallAdmission, and one that has been replaced stays alive until
// its running calls are done.
std::shared_ptr<const CallAdmission> Admission() {
  AdmissionSlot& slot = TheAdmission();
  std::lock_guard lock(slot.mu);
  return slot.admission;
}
}  // namespace

void SetCallAdmission(CallAdmission admission) {
  auto kept = std::make_shared<const CallAdmission>(std::move(admission));
  AdmissionSlot& slot = TheAdmission();
  std::lock_guard lock(slot.mu);
  slot.admission = std::move(kept);
}

bool AdmitCall(long pid) {
  auto admission = Admission();
  // With no admission set, or one without an `admit` function, every call is let through.
  return !admission || !admission->admit || admission->admit(pid);
}

void CallerGone(long pid) {
  auto admission = Admission();
  if (admission && admission->gone) admission->gone(pid);
}

void SetServerBusy(bool busy) { g_busy.store(busy); }
bool IsServerBusy() { return g_busy.load(); }

}  // namespace sb::com
