#include "cad/host/message_pump.h"

#include <poll.h>

#include <thread>

namespace cadhost {
namespace {
bool (*g_probe)() = nullptr;
}

void SetWorkProbe(bool (*probe)()) { g_probe = probe; }
bool WorkPending() { return g_probe && g_probe(); }

int PumpMessages() { return 0; }

bool WaitForInputOrMessages(int fd, std::chrono::milliseconds timeout) {
  if (fd < 0) {
    std::this_thread::sleep_for(timeout);
    return false;
  }
  pollfd p{fd, POLLIN, 0};
  int n = poll(&p, 1, static_cast<int>(timeout.count()));
  return n > 0 && (p.revents & (POLLIN | POLLHUP));
}

}  // namespace cadhost
