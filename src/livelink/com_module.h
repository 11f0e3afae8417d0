#pragma once
// The module as a COM server: the count of its living objects, and its class
// registration. The object map has one entry, AppEventHandler, which only
// the sink thread creates (directly, with no class factory).
#include <atomic>

#include "com/hresult.h"

class SbondComModule {
 public:
  // Every object holds one lock for its lifetime.
  void Lock() noexcept { ++m_locks; }
  void Unlock() noexcept { --m_locks; }
  long LockCount() const noexcept { return m_locks.load(); }

  // Writes the class's registry entries (class id, the two ProgIDs,
  // InprocServer32 = `modulePath` with ThreadingModel "Apartment", TypeLib)
  // and registers the type library the module at `modulePath` publishes.
  // S_OK, or the first failure (the registrar's or the type library's).
  [[nodiscard]] HRESULT RegisterServer(const wchar_t* modulePath);

 private:
  std::atomic<long> m_locks{0};
};

SbondComModule& TheComModule();
