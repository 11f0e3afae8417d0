#pragma once
// The Windows menu calls for the host's main window, with Windows' names and
// results. Only the main window has a menu; its bar and pull-downs are the
// host's (menus.h). Handles stay valid for the process's lifetime; a bar
// handle reads the bar as it is at the time of each call.
#include "win/menu_flags.h"
#include "win/types.h"

constexpr UINT MIIM_STATE = 0x0001;
constexpr UINT MIIM_ID = 0x0002;
constexpr UINT MIIM_SUBMENU = 0x0004;
constexpr UINT MIIM_TYPE = 0x0010;
constexpr UINT MIIM_STRING = 0x0040;
constexpr UINT MIIM_FTYPE = 0x0100;
constexpr UINT MFT_STRING = 0x0000;
constexpr UINT MFT_SEPARATOR = 0x0800;

struct MENUITEMINFOW {
  UINT cbSize;
  UINT fMask;
  UINT fType;
  UINT fState;
  UINT wID;
  HMENU hSubMenu;
  void* hbmpChecked;
  void* hbmpUnchecked;
  ULONG_PTR dwItemData;
  LPWSTR dwTypeData;
  UINT cch;
  void* hbmpItem;
};
using LPMENUITEMINFOW = MENUITEMINFOW*;

// The window's menu bar; null for a window without one.
HMENU GetMenu(HWND hWnd);
// Items of the menu, or -1 for a handle that is no menu.
int GetMenuItemCount(HMENU hMenu);
// The pull-down of a bar item (by position), or null.
HMENU GetSubMenu(HMENU hMenu, int nPos);
// Copies the item's text (with its "&" markers) into lpString (nMaxCount
// characters with the zero) and answers its length; with a null lpString or
// nMaxCount 0 answers the length only. 0 for a separator, a bad position or
// handle. Only MF_BYPOSITION is supported (MF_BYCOMMAND answers 0).
int GetMenuStringW(HMENU hMenu, UINT uIDItem, LPWSTR lpString, int nMaxCount, UINT uFlag);
// Fills the fields asked for in fMask (MIIM_STRING / MIIM_TYPE: dwTypeData
// and cch as Windows does, MIIM_FTYPE, MIIM_SUBMENU, MIIM_ID, MIIM_STATE).
// fByPosition must be TRUE. FALSE for a bad handle or position.
BOOL GetMenuItemInfoW(HMENU hmenu, UINT item, BOOL fByPosition, LPMENUITEMINFOW lpmii);
// Redraw request: nothing to draw in this host; TRUE for the main window.
BOOL DrawMenuBar(HWND hWnd);
