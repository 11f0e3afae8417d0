#pragma once
// Menus: loaded from a menu resource (the framework's resource search: the
// current resource module first) or built by hand, and shown as popups.
//
// TrackPopupMenu asks the running backend which command the person chooses
// (the scripted "~menu CMD" line, the console's answer); a grayed or unknown
// command counts as no choice.
#include <memory>
#include <string>
#include <vector>
#include <map>

#include "framework/afxdefs.h"

class CWnd;

namespace sb::ui {
struct MenuData;
// The last popup shown: where, with which flags and owner (for tests and the
// console).
struct PopupRecord {
  int x = 0, y = 0;
  UINT flags = 0;
  HWND owner = nullptr;
  UINT chosen = 0;
};
PopupRecord LastPopup();
}  // namespace sb::ui

class CMenu {
 public:
  CMenu() = default;
  ~CMenu();
  CMenu(const CMenu&) = delete;
  CMenu& operator=(const CMenu&) = delete;

  HMENU m_hMenu = nullptr;
  operator HMENU() const { return m_hMenu; }
  HMENU GetSafeHmenu() const { return m_hMenu; }
  static CMenu* FromHandle(HMENU menu);

  // The menu resource `id` of the current resource search. FALSE when no
  // module has it or it is malformed.
  BOOL LoadMenu(UINT id);
  BOOL CreatePopupMenu();
  BOOL AppendMenu(UINT flags, UINT_PTR idOrPopup = 0, LPCWSTR text = nullptr);
  // Destroys the menu and its submenus; FALSE without one.
  BOOL DestroyMenu();
  // Hands the menu over (this object no longer destroys it) / takes one.
  HMENU Detach();
  BOOL Attach(HMENU menu);
  // The submenu at the position, or null. The object is owned by the menu.
  CMenu* GetSubMenu(int position) const;
  int GetMenuItemCount() const;
  UINT GetMenuItemID(int position) const;  // -1 for a submenu
  // The item's flags (MF_CHECKED, MF_GRAYED...), 0xFFFFFFFF when not found.
  UINT GetMenuState(UINT item, UINT flags) const;
  std::wstring GetMenuString(UINT item, UINT flags) const;
  // Answer the previous state of the item, 0xFFFFFFFF when not found.
  UINT CheckMenuItem(UINT item, UINT check);
  UINT EnableMenuItem(UINT item, UINT enable);
  // With TPM_RETURNCMD answers the chosen command or 0; otherwise posts the
  // chosen command as WM_COMMAND to the owner and answers TRUE, or FALSE
  // when nothing was chosen. TPM_NONOTIFY silences only the menu's own
  // notifications, which this platform does not send anyway. x and y are
  // kept (sb::ui::LastPopup).
  BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT* rect = nullptr);

  sb::ui::MenuData* Data() const;

 private:
  bool owned_ = false;  // submenus belong to their parent menu
};
