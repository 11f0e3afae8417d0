#pragma once
// A server process that cannot take calls for a while (the spreadsheet while
// a person keeps a cell in edit mode) says so here. Meanwhile every call from
// another process into this process's objects is answered at once with
// RPC_E_CALL_REJECTED, as the platform answers for an application whose
// message filter turns calls away; releases and questions for an interface
// (QueryInterface) still go through, and so does finding the running object
// (GetActiveObject), so a client attaches and its first member call is the
// one refused. Calls between threads of this process are not affected.
#include <functional>

namespace sb::com {

void SetServerBusy(bool busy);
bool IsServerBusy();

// A server may also decide call by call whom it serves. `admit` is asked,
// with the calling process's id, before each of the calls above from
// another process; false refuses that call with RPC_E_CALL_REJECTED. `gone`
// is told when a calling process's connection has ended. Either may run on
// any thread, so they guard what they share. Not asked (the call goes
// through): a call the peer makes while this process waits for that peer's
// answer to a call of its own (a sink reading back the objects of an event
// it is told), and a count of type information, which clients holding a
// link make to see that the server still runs and which must not keep
// their claim alive.
struct CallAdmission {
  std::function<bool(long pid)> admit;
  std::function<void(long pid)> gone;
};
void SetCallAdmission(CallAdmission admission);

}  // namespace sb::com
