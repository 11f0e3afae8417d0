// The "Toolbar" and "Help" keywords of the main command.
#include "app/host/host_api.h"
#include "app/keyword_dispatcher.h"
#include "app/menu_loader.h"
#include "app/sbond_app.h"
#include "app/system_vars.h"

bool ToolbarKeyword() {
  (void)LoadSbondMenu();
  // The load's result is ignored; the host's own answer decides whether the toolbar command runs.
  if (acedIsMenuGroupLoaded(kMenuGroupName)) {
    // Kept so that a person's setting of, say, 1 is back after the silenced command.
    int cmdecho = GetIntVar(L"cmdecho");
    SetShortVar(L"cmdecho", 0);
    (void)acedCommand(RTSTR, L"_.-toolbar", RTSTR, L"sbond.tb_sbond", RTSTR, L"_show", RTNONE);
    SetShortVar(L"cmdecho", cmdecho);
  }
  return true;
}

bool HelpKeyword() {
  TheSbondApp().ShowHelp();
  return true;
}
