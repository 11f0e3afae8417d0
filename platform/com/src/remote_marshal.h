#pragma once
// VARIANTs, DISPPARAMS and EXCEPINFO to and from their wire form, for one
// connection: objects become references the peer can call (see
// remote_connection.h). Runs on the thread of the apartment whose values
// these are.
#include "com/dispatch.h"
#include "com/remote/wire_format.h"

namespace sb::com {

class Connection;

// DISP_E_BADVARTYPE for a type the wire does not carry (VT_DECIMAL, arrays of
// other than VARIANT, records...). By-reference values travel as the values
// they point to.
HRESULT ToWire(const VARIANT& value, wire::Value& out, Connection& connection);
// `out` must be empty. Objects become proxies of the calling apartment.
HRESULT FromWire(const wire::Value& value, VARIANT& out, Connection& connection);

// Calls the deferred fill-in first, when there is one.
void ToWire(EXCEPINFO& excep, wire::ExcepInfo& out);
void FromWire(const wire::ExcepInfo& excep, EXCEPINFO& out);

wire::Guid ToWireGuid(REFIID iid);
GUID FromWireGuid(const wire::Guid& bytes);

}  // namespace sb::com
