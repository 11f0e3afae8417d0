#pragma once
// The record behind a menu handle.
#include <memory>
#include <string>
#include <vector>

#include "framework/menu.h"

namespace sb::ui {

struct MenuItem {
  UINT id = 0;
  std::wstring text;
  UINT flags = 0;                // MF_CHECKED, MF_GRAYED, MF_SEPARATOR, MF_POPUP
  std::unique_ptr<CMenu> popup;  // owned submenu
};

struct MenuData {
  std::vector<MenuItem> items;
  // The template a loaded menu and its popups come from, for the names a
  // script may use (framework/script_names.h).
  HINSTANCE resources = nullptr;
  UINT template_id = 0;
};

// The item `item` (by command, searching submenus, or by position) or null.
MenuItem* FindMenuItem(MenuData* menu, UINT item, UINT flags);
// True when `id` is an enabled command of the menu or its submenus.
bool IsEnabledCommand(MenuData* menu, UINT id);

}  // namespace sb::ui
