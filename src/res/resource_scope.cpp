/*
 * Ties the host's resource stack to object lifetime, so scopes nest.
 */
#include "res/resource_scope.h"

#include "res/resource_module.h"

ResourceScope::ResourceScope() { acDocManager->pushResourceHandle(ResourceInstance()); }
ResourceScope::~ResourceScope() { acDocManager->popResourceHandle(); }
