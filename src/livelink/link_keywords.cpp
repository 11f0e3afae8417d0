/*
 * Switches the one shared live link on or off for the command line, and reports when connecting
 * leaves it off.
 */
#include "livelink/link_keywords.h"

#include "livelink/live_link.h"
#include "report/command_line_report.h"

bool ConnectKeyword() {
  CLiveLink& link = TheLiveLink();
  link.DisconnectLiveLink();
  (void)link.ConnectLiveLink();
  if (!link.IsLiveLinkOn()) ReportNoSpreadsheet(L"the live link stays off");
  return true;
}

bool DisconnectKeyword() {
  TheLiveLink().DisconnectLiveLink();
  return true;
}
