#pragma once
// The server's side of each wire operation: runs one call on the object it
// names (on the object's apartment thread) and fills in the reply.
#include "com/remote/wire_format.h"
#include "com/unknown.h"

namespace sb::com {

class Connection;

void Serve(Connection& connection, const wire::Request& request, IUnknown* object, wire::Reply& reply);

}  // namespace sb::com
