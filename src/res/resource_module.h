#pragma once
// The module as its resource helpers need it: its own file, its resource
// module and the host's main thread. The application object is one and
// installs itself, so that the helpers never reach up to it.
#include "win/windows.h"

class IResourceModule {
 public:
  virtual HINSTANCE ModuleInstance() const = 0;
  virtual HINSTANCE ResourceInstance() const = 0;
  // True on the host's main thread, whose resource stack the module may
  // push and pop.
  virtual bool IsMainThread() const = 0;

 protected:
  ~IResourceModule() = default;
};

// Installs the module (null takes it away). Without one there are no
// handles and every thread counts as the main one.
void SetResourceModule(const IResourceModule* module);

HINSTANCE ModuleInstance();
HINSTANCE ResourceInstance();
bool OnMainThread();
