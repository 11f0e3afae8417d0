#pragma once
// Dialog templates (RT_DIALOG) and menus (RT_MENU) of this platform's
// resource modules, and their reader.
//
// Both are UTF-8 text, one statement a line, put into the module as they are
// by the resource compiler (`blob RT_DIALOG 131 "names.dlg"` in an .sbrc
// script). "#" starts a comment outside quotes; texts are in double quotes
// with the escapes \" \\ \n \t \r; numbers are decimal; blanks separate.
//
// Dialog template:
//   sbdialog 1                       format and version, the first statement
//   caption "Choose blocks"          the title (default empty)
//   size 200 220                     width and height in dialog units (required)
//   style popup                      popup (default) or child (a tab page)
//   font 8 "MS Shell Dlg"            point size and face (optional)
//   control ID KIND "text" X Y W H [FLAG...]
//                                    one control: ID 0..65535 (0 for texts
//                                    that are never addressed); KIND one of
//                                    static button defbutton check radio edit
//                                    listview tab spin menubutton hyperlink
//                                    groupbox; FLAGs among group (starts a
//                                    radio group / tab stop group), number,
//                                    report, showselalways, disabled, hidden,
//                                    multiline, readonly, right, center,
//                                    centerimage, notify (statics),
//                                    ownerdraw (buttons)
//   Controls keep their order (the tab order). Ids other than 0 are unique.
//
// Menu:
//   sbmenu 1                         format and version
//   popup "text"                     a submenu; its entries follow until
//     item ID "text" [checked] [grayed]   "end"; popups nest
//     separator
//     popup "More" ... end
//   end
//   A menu is the list of its top-level popups (a menu bar or, for a context
//   menu, the owner takes the first popup).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "win/windows.h"

namespace sb::ui {

struct DialogControl {
  WORD id = 0;
  std::wstring kind;
  std::wstring text;
  int x = 0, y = 0, cx = 0, cy = 0;
  std::vector<std::wstring> flags;
  bool HasFlag(std::wstring_view flag) const;
};

struct DialogTemplate {
  std::wstring caption;
  int cx = 0, cy = 0;
  bool child = false;
  int fontSize = 0;
  std::wstring fontFace;
  std::vector<DialogControl> controls;
  // The control with that id, or null.
  const DialogControl* Find(WORD id) const;
};

struct MenuEntry {
  enum class Kind { Item, Separator, Popup } kind = Kind::Item;
  WORD id = 0;
  std::wstring text;
  bool checked = false;
  bool grayed = false;
  std::vector<MenuEntry> entries;  // of a popup
};

struct MenuTemplate {
  std::vector<MenuEntry> popups;
};

// The reader. Refused with a message naming the line ("line 4: unknown
// control kind \"knob\"") for text that breaks the rules above.
sb::Result<DialogTemplate> ParseDialogTemplate(std::string_view text);
sb::Result<MenuTemplate> ParseMenuTemplate(std::string_view text);

// The resource of the module (null: the executable), read and parsed.
// Refused when the module lacks it ("no dialog 131") or it is malformed.
sb::Result<DialogTemplate> LoadDialogTemplate(HINSTANCE module, LPCWSTR name);
sb::Result<MenuTemplate> LoadMenuTemplate(HINSTANCE module, LPCWSTR name);

}  // namespace sb::ui
