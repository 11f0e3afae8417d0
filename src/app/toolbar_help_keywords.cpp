// The "Toolbar" and "Help" keywords of the main command.
#include "app/host/host_api.h"
#include "app/keyword_dispatcher.h"
#include "app/menu_loader.h"
#include "app/sbond_app.h"

namespace {

int IntVar(const wchar_t* name) {
  resbuf rb;
  if (acedGetVar(name, &rb) != RTNORM) return 0;
  return rb.restype == RTSHORT ? rb.resval.rint : static_cast<int>(rb.resval.rlong);
}

void SetIntVar(const wchar_t* name, int value) {
  resbuf rb;
  rb.restype = RTSHORT;
  rb.resval.rint = static_cast<short>(value);
  (void)acedSetVar(name, &rb);
}

}  // namespace

bool ToolbarKeyword() {
  (void)LoadSbondMenu();
  if (acedIsMenuGroupLoaded(kMenuGroupName)) {
    int cmdecho = IntVar(L"cmdecho");
    SetIntVar(L"cmdecho", 0);
    (void)acedCommand(RTSTR, L"_.-toolbar", RTSTR, L"sbond.tb_sbond", RTSTR, L"_show", RTNONE);
    SetIntVar(L"cmdecho", cmdecho);
  }
  return true;
}

bool HelpKeyword() {
  TheSbondApp().ShowHelp();
  return true;
}
