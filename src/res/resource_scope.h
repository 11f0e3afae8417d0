#pragma once
// The module's resource module made the host's current one for a scope: a
// push on entry and its pop on every way out, exceptions included.
#include "app/host/host_api.h"

class ResourceScope {
 public:
  ResourceScope();
  ~ResourceScope();
  ResourceScope(const ResourceScope&) = delete;
  ResourceScope& operator=(const ResourceScope&) = delete;
};
