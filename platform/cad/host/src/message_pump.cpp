#include "cad/host/message_pump.h"

#include <poll.h>

#include <algorithm>

#include "win/message.h"

namespace sb::cad::host {
namespace {
bool (*g_probe)() = nullptr;
// The terminal is polled in slices this long while messages are watched, so
// a key or a message is served within it.
constexpr std::chrono::milliseconds kSlice(10);
}  // namespace

void SetWorkProbe(bool (*probe)()) { g_probe = probe; }
bool WorkPending() { return g_probe && g_probe(); }

int PumpMessages() {
  int n = 0;
  MSG msg;
  // WM_QUIT posted to the main thread is not the host's way to end (QUIT
  // is); it is taken out of the queue like any other message.
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message != WM_QUIT) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    ++n;
  }
  return n;
}

bool WaitForInputOrMessages(int fd, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (PumpMessages() > 0 && WorkPending()) return false;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    if (fd < 0) {
      DWORD wait = static_cast<DWORD>(left.count());
      if (MsgWaitForMultipleObjects(0, nullptr, FALSE, wait, QS_ALLINPUT) == WAIT_TIMEOUT) return false;
      continue;
    }
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(std::min(left, kSlice).count())) > 0 && (p.revents & (POLLIN | POLLHUP)))
      return true;
  }
}

}  // namespace sb::cad::host
