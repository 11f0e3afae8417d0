/*
 * Loads the menu group unless it is already there, with two system variables set to 0 meanwhile,
 * then places its pull-down by the texts of the menu bar's items.
 */
#include "app/menu_loader.h"

#include <cwchar>

#include "app/arx_app.h"
#include "app/host/host_api.h"
#include "app/system_vars.h"

namespace {

constexpr int kFallbackPosition = 9;

std::wstring MenuText(HMENU menu, int position) {
  wchar_t text[256];
  int n = GetMenuStringW(menu, static_cast<UINT>(position), text, 256, MF_BYPOSITION);
  return n > 0 ? std::wstring(text, static_cast<size_t>(n)) : std::wstring();
}

}  // namespace

int MenuInsertPositionOf(int count, const std::function<std::wstring(int)>& textAt) {
  if (count <= 2) return 0;
  int i = count - 1;
  while (i >= 0 && textAt(i).empty()) --i;
  // With 12 items that all have text i is 11; if the last two are blank it is 9.
  if (i <= 2) return 0;
  if (textAt(0).empty()) --i;
  return i;
}

int MenuInsertPosition(HWND mainWindow) {
  if (!mainWindow) return -1;
  HMENU bar = GetMenu(mainWindow);
  if (!bar) return -1;
  return MenuInsertPositionOf(GetMenuItemCount(bar), [bar](int i) { return MenuText(bar, i); });
}

int LoadSbondMenu() {
  (void)acedRetVoid();
  if (acedIsMenuGroupLoaded(kMenuGroupName)) return RTNORM;

  // Read before they are changed so that the end of the function can restore the user's values;
  // the early return above has nothing to restore.
  int cmdecho = GetIntVar(L"cmdecho");
  int cmddia = GetIntVar(L"cmddia");
  SetShortVar(L"cmdecho", 0);
  SetShortVar(L"cmddia", 0);

  // A module without a path makes the path empty; MENULOAD then fails and
  // says so on the command line.
  const wchar_t* dir = GetArxApp()->ModuleDirectory();
  wchar_t path[520];
  std::swprintf(path, 520, L"%ls/%ls", dir ? dir : L"", kMenuFileName);
  if (!dir) path[0] = L'\0';
  (void)acedCommand(RTSTR, L"_.menuload", RTSTR, path, RTNONE);

  int position = MenuInsertPosition(adsw_acadMainWnd());
  if (position < 0) position = kFallbackPosition;
  wchar_t menuCmd[64];
  // Position 11 gives "P11=+SBOND17.pop1", which inserts the pull-down before the eleventh menu.
  std::swprintf(menuCmd, 64, L"P%d=+%ls.pop1", position, kMenuGroupName);
  (void)acedMenuCmd(menuCmd);

  SetShortVar(L"cmdecho", cmdecho);
  SetShortVar(L"cmddia", cmddia);
  return RTNORM;
}
