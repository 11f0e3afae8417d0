#include "res/resource_module.h"

#include <atomic>

namespace {

// Set while the module is being made, read from any thread.
std::atomic<const IResourceModule*> g_module{nullptr};

}  // namespace

void SetResourceModule(const IResourceModule* module) { g_module.store(module); }

HINSTANCE ModuleInstance() {
  const IResourceModule* module = g_module.load();
  return module ? module->ModuleInstance() : nullptr;
}

HINSTANCE ResourceInstance() {
  const IResourceModule* module = g_module.load();
  return module ? module->ResourceInstance() : nullptr;
}

bool OnMainThread() {
  const IResourceModule* module = g_module.load();
  return !module || module->IsMainThread();
}
