/*
 * Both keywords forward to the one application object and ignore the link's own result.
 */
#include "livelink/link_keywords.h"

#include "app/sbond_app.h"

bool ConnectKeyword() {
  CSbondApp& app = TheSbondApp();
  app.DisconnectLiveLink();
  (void)app.ConnectLiveLink();
  return true;
}

bool DisconnectKeyword() {
  TheSbondApp().DisconnectLiveLink();
  return true;
}
