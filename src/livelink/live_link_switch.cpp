#include "livelink/live_link_switch.h"

#include "app/sbond_app.h"

// No sink exists yet in this build: nothing sets m_pEventHandler, so the
// guard always returns. The call through the sink's interface comes with
// the sink itself, which defines IAppEventHandler.
void DisconnectLiveLink() {
  CSbondApp& app = TheSbondApp();
  if (!app.m_pEventHandler) return;
}
