#pragma once
// Customisation files: a menu group with pull-down menus and toolbars, read
// by MENULOAD. The format is this host's own XML, described in
// platform/cad/host/CUI_FORMAT.md:
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <menugroup name="SBOND17" aliases="sbond">
//     <pulldown alias="pop1" label="&amp;Sheetbond">
//       <item label="&amp;Export" macro="^C^Csbond;_export;" help="Exports blocks"/>
//       <separator/>
//       <submenu label="Live link">
//         <item label="Connect" macro="^C^Csbond;_connect;"/>
//       </submenu>
//     </pulldown>
//     <toolbar alias="tb_sbond" label="Sheetbond" visible="no">
//       <button label="Export" macro="^C^Csbond;_export;" help="Exports blocks"/>
//     </toolbar>
//   </menugroup>
//
// Macros use the host's menu macro syntax: "^C" cancels the running command,
// ";" and a space are Enter, everything else is typed.
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "base/status.h"

namespace sb::cad::host {

struct MenuItem {
  std::wstring label;  // "&" marks the access key; "&&" is a literal "&"
  std::wstring macro;
  std::wstring help;
  bool separator = false;
  std::vector<MenuItem> children;  // a submenu when not empty
};

struct PullDownMenu {
  std::wstring alias;
  std::wstring label;
  std::vector<MenuItem> items;
};

struct Toolbar {
  std::wstring alias;
  std::wstring label;
  bool visible = false;
  std::vector<MenuItem> buttons;
};

struct MenuGroup {
  std::wstring name;
  std::vector<std::wstring> aliases;  // other names usable in GROUP.element
  std::filesystem::path file;
  std::vector<PullDownMenu> pulldowns;
  std::vector<Toolbar> toolbars;

  bool AnswersTo(std::wstring_view group_name) const;
  PullDownMenu* FindPullDown(std::wstring_view alias);
  Toolbar* FindToolbar(std::wstring_view alias_or_label);
};

// The group, or the reason the file cannot be used ("line 12: <item> needs a
// label"); never throws.
sb::Result<MenuGroup> ReadCuiFile(const std::filesystem::path& file);
sb::Result<MenuGroup> ReadCuiText(const std::string& xml, const std::filesystem::path& file);

// The label as shown on a menu: "&" markers removed.
std::wstring PlainLabel(std::wstring_view label);

}  // namespace sb::cad::host
