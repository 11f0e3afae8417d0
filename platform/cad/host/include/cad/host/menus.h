#pragma once
// Loaded menu groups, the main window's menu bar and the toolbars.
#include <filesystem>
#include <string>
#include <vector>

#include "cad/host/cui.h"
#include "win/types.h"

namespace sb::cad::host {

struct BarEntry {
  std::wstring label;   // as shown, "&" markers kept
  std::wstring group;   // empty for the host's own menus
  std::wstring alias;
};

class MenuManager {
 public:
  MenuManager();

  // MENULOAD: loads the file's group; prints the outcome. A group of the
  // same name already loaded is refused with a message.
  bool Load(const std::filesystem::path& file);
  bool Unload(const std::wstring& group);
  bool IsLoaded(const std::wstring& group) const;
  MenuGroup* FindGroup(const std::wstring& group);
  // acedMenuCmd.
  int MenuCmd(const std::wstring& command);
  // -TOOLBAR: "GROUP.alias" or "alias" (any loaded group); false when none.
  Toolbar* FindToolbar(const std::wstring& name, MenuGroup** group_out = nullptr);
  // A menu item "Menu/Item" or a toolbar button "Toolbar/Button" by label
  // (ignoring "&" and case); its macro, or nullptr.
  const MenuItem* FindByLabel(const std::wstring& path) const;

  const std::vector<BarEntry>& bar() const { return bar_; }
  const std::vector<MenuGroup>& groups() const { return groups_; }
  // The items of the bar entry (host menus: their fixed items).
  std::vector<MenuItem> ItemsOf(const BarEntry& entry) const;

  HWND main_window() const;

 private:
  std::vector<MenuGroup> groups_;
  std::vector<BarEntry> bar_;
};

}  // namespace sb::cad::host
