#pragma once
// This process as a server for others: one listening socket in the runtime
// folder, started on the first registration, and the names under which
// objects can be bound from outside ("class:{clsid}" for class objects,
// "active:{clsid}" for running objects).
#include <filesystem>
#include <memory>
#include <string>

#include "apartment_internal.h"
#include "base/status.h"

namespace sb::com {

// Starts listening when not yet; the socket's path, or why that fails.
Result<std::filesystem::path> ServerSocket();

void AddBinding(const std::string& name, std::shared_ptr<KeptRef> object);
void RemoveBinding(const std::string& name, const KeptRef* object);
std::shared_ptr<KeptRef> FindBinding(const std::string& name);

bool ServerBusy();
// The server's CallAdmission, when it set one (true, and nothing, otherwise).
bool AdmitCall(long pid);
void CallerGone(long pid);

// E_FAIL with `why` as the thread's error object, so that the caller can say
// what went wrong (GetErrorInfo) and not only that something did.
HRESULT FailWithReason(const Status& why);

// A registration file in the runtime folder: which process serves a name
// and at which socket. Written whole (a new file renamed into place).
struct Registration {
  long pid = 0;
  std::filesystem::path socket;
};
// The reason when it cannot be written.
Status WriteRegistration(const std::filesystem::path& file, const Registration& what);
bool ReadRegistration(const std::filesystem::path& file, Registration& out);
// Whether the process named in a registration still runs.
bool ProcessAlive(long pid);

// Runtime-folder files for class objects and running objects of a class.
std::filesystem::path ClassFile(REFCLSID clsid);
std::filesystem::path ActiveFile(REFCLSID clsid);
std::string GuidText(REFGUID guid);

}  // namespace sb::com
