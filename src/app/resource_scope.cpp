/*
 * Construction pushes the application's resource handle and destruction pops it, so scopes must
 * end in reverse order.
 */
#include "app/resource_scope.h"

#include "app/arx_app.h"

ResourceScope::ResourceScope() { acDocManager->pushResourceHandle(GetArxApp()->m_hResource); }
ResourceScope::~ResourceScope() { acDocManager->popResourceHandle(); }
