#pragma once
// The main thread's message loop as the host runs it between inputs: posted
// messages, thread timers and calls coming from other apartments. A modal
// loop of the window framework (a dialog run from a command) calls
// PumpMessages itself while it waits, so timers and incoming calls keep
// being served during it.
#include <chrono>

namespace sb::cad::host {

// Dispatches every message that is due now; never blocks. Answers the number
// dispatched.
int PumpMessages();

// Waits until the file descriptor is readable (fd < 0: no descriptor), a
// message arrives for the main thread, or the time is up; then dispatches
// what is due. Answers true when fd is readable.
bool WaitForInputOrMessages(int fd, std::chrono::milliseconds timeout);

// Hook for the host: called after each dispatch so that it can notice work
// queued by a message handler (sendStringToExecute from a timer).
void SetWorkProbe(bool (*probe)());
bool WorkPending();

}  // namespace sb::cad::host
