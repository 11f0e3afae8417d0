// The running object table (see com/running_object_table.h).
#include "com/running_object_table.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <map>
#include <mutex>

#include "base/text.h"
#include "registration_cache.h"
#include "remote_connection.h"
#include "remote_server.h"
#include "thread_channel.h"

namespace sb::com {
namespace {

struct Entry {
  std::string name;
  std::filesystem::path file;
  std::shared_ptr<KeptRef> object;
};

struct Table {
  std::mutex mu;
  DWORD next = 0;
  std::map<DWORD, Entry> entries;
};
Table& TheTable() {
  static auto* table = new Table;
  return *table;
}

std::string ActiveName(REFCLSID clsid) { return "active:" + GuidText(clsid); }

// Removes a registration file, but only while it still names `pid` (another
// process may have registered meanwhile).
void RemoveIfStill(const std::filesystem::path& file, long pid) {
  Registration now;
  if (ReadRegistration(file, now) && now.pid == pid) {
    std::error_code ec;
    std::filesystem::remove(file, ec);
  }
}

}  // namespace

}  // namespace sb::com

using namespace sb::com;

HRESULT RegisterActiveObject(IUnknown* punk, REFCLSID rclsid, DWORD, DWORD* pdwRegister) {
  if (!punk || !pdwRegister) return E_INVALIDARG;
  *pdwRegister = 0;
  std::shared_ptr<Apartment> apartment = Apartment::Current();
  if (!apartment) return CO_E_NOTINITIALIZED;
  auto socket = ServerSocket();
  if (!socket) return FailWithReason(sb::Status::Error(socket.message()));
  Entry entry{ActiveName(rclsid), ActiveFile(rclsid), apartment->Keep(punk)};
  AddBinding(entry.name, entry.object);
  if (sb::Status written = WriteRegistration(entry.file, {static_cast<long>(::getpid()), *socket}); !written) {
    RemoveBinding(entry.name, entry.object.get());
    return FailWithReason(written);
  }
  Table& t = TheTable();
  std::lock_guard lock(t.mu);
  *pdwRegister = ++t.next;
  t.entries[*pdwRegister] = std::move(entry);
  return S_OK;
}

HRESULT RevokeActiveObject(DWORD dwRegister, void* pvReserved) {
  if (pvReserved) return E_INVALIDARG;
  Entry entry;
  {
    Table& t = TheTable();
    std::lock_guard lock(t.mu);
    auto it = t.entries.find(dwRegister);
    if (it == t.entries.end()) return E_INVALIDARG;
    entry = std::move(it->second);
    t.entries.erase(it);
  }
  RemoveBinding(entry.name, entry.object.get());
  RemoveIfStill(entry.file, ::getpid());
  return S_OK;
}

HRESULT GetActiveObject(REFCLSID rclsid, void* pvReserved, IUnknown** ppunk) {
  if (!ppunk) return E_INVALIDARG;
  *ppunk = nullptr;
  if (pvReserved) return E_INVALIDARG;
  std::shared_ptr<Apartment> apartment = Apartment::Current();
  if (!apartment) return CO_E_NOTINITIALIZED;
  const std::string name = ActiveName(rclsid);
  if (auto kept = FindBinding(name)) {
    HRESULT hr = ObjectFor(kept, apartment, ppunk);
    return hr == RPC_E_DISCONNECTED ? MK_E_UNAVAILABLE : hr;
  }
  const std::filesystem::path file = ActiveFile(rclsid);
  Registration where;
  bool fresh = false;
  if (!ReadRegistrationCached(file, where, &fresh) || where.pid == ::getpid()) return MK_E_UNAVAILABLE;
  // A registration seen before was checked then; now that its process has
  // not been reaped is enough (a signal, no file read). One that has ended
  // unreaped has closed its socket, so the bind below finds the entry stale.
  if (fresh ? !ProcessAlive(where.pid) : (::kill(static_cast<pid_t>(where.pid), 0) != 0 && errno == ESRCH)) {
    RemoveIfStill(file, where.pid);
    return MK_E_UNAVAILABLE;
  }
  HRESULT hr = BindRemote(where.socket, name, ppunk);
  if (hr == RPC_S_SERVER_UNAVAILABLE_HR) {
    // Registered by a process that no longer answers: a stale entry.
    RemoveIfStill(file, where.pid);
    return MK_E_UNAVAILABLE;
  }
  return hr;
}
