#pragma once
// Menu groups, the menu bar and the host's main window.
//
// Menu groups come from customisation files (see platform/cad/host/
// CUI_FORMAT.md) loaded by MENULOAD ("_.menuload"). The main window's menu
// bar starts as File, Edit, View, Insert, Format, Tools, Draw, Dimension,
// Modify, Window, Help and is read with GetMenu, GetMenuItemCount and
// GetMenuStringW / GetMenuItemInfoW (cad/host/winmenu.h).
#include "cad/adsdefs.h"
#include "win/types.h"

// True when a menu group of that name (ignoring case) is loaded.
bool acedIsMenuGroupLoaded(const ACHAR* groupName);

// Menu commands. Supported forms:
//   "P<n>=+GROUP.alias"  inserts the pull-down menu with that alias of a
//                        loaded group before the bar item at index n (from 0;
//                        n beyond the end appends). A menu already in the bar
//                        is not inserted twice.
//   "P<n>=-"             removes the bar item at index n.
// Answers RTNORM, or RTERROR for an unknown group or alias, a bad index or a
// text of another form (nothing changes).
int acedMenuCmd(const ACHAR* str);

// The main window. acedGetAcadFrame answers the frame object of the window
// framework, which this host represents by AcadFrameWindow: its m_hWnd is
// the same window as adsw_acadMainWnd().
HWND adsw_acadMainWnd();
struct AcadFrameWindow {
  HWND m_hWnd = nullptr;
  HWND GetSafeHwnd() const { return m_hWnd; }
};
AcadFrameWindow* acedGetAcadFrame();
