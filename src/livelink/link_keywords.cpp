#include "livelink/link_keywords.h"

#include "app/sbond_app.h"
#include "app/command_line_report.h"

bool ConnectKeyword() {
  CSbondApp& app = TheSbondApp();
  app.DisconnectLiveLink();
  (void)app.ConnectLiveLink();
  if (!app.IsLiveLinkOn()) ReportNoSpreadsheet(L"the live link stays off");
  return true;
}

bool DisconnectKeyword() {
  TheSbondApp().DisconnectLiveLink();
  return true;
}
