#include "livelink/link_keywords.h"

#include "livelink/live_link_switch.h"

bool ConnectKeyword() {
  DisconnectLiveLink();
  (void)ConnectLiveLink();
  return true;
}

bool DisconnectKeyword() {
  DisconnectLiveLink();
  return true;
}
