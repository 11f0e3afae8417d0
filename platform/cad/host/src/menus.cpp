/*
 * Keeps the menu bar and the loaded menu groups, and answers Windows-style menu queries about them
 * although no menu is drawn. The bar starts with the host's own pull-downs; Load adds a group
 * without touching the bar, and MenuCmd then places that group's pull-downs on it or takes entries
 * off. Bar entries hold names rather than pointers, so items are looked up afresh in the groups on
 * each query. The C-style functions at the end turn handles into bar positions and go through the
 * same manager.
 */
#include "cad/host/menus.h"

#include <cwctype>

#include "base/file_names.h"
#include "base/text.h"
#include "cad/acedmenu.h"
#include "cad/host/host.h"
#include "cad/host/winmenu.h"

namespace sb::cad::host {
namespace {

void Say(const std::wstring& text) {
  Console& c = Host::Get().console();
  c.EnsureLineStart();
  c.Print(text + L"\n");
}

struct HostMenu {
  const wchar_t* label;
  std::vector<std::pair<const wchar_t*, const wchar_t*>> items;  // label, macro
};

// The host's own pull-downs and the commands they run here.
const std::vector<HostMenu>& HostMenus() {
  static const std::vector<HostMenu> menus = {
      {L"&File", {{L"&Open...", L"^C^C_open"}, {L"&Close", L"^C^C_close"}, {L"&Save", L"^C^C_qsave"},
                  {L"Save &As...", L"^C^C_saveas"}, {L"&Load Application...", L"^C^C_appload"},
                  {L"E&xit", L"^C^C_quit"}}},
      {L"&Edit", {{L"&Select", L"^C^C_select"}}},
      {L"&View", {}},
      {L"&Insert", {{L"&Block...", L"^C^C_-insert"}}},
      {L"F&ormat", {{L"&Layer...", L"^C^C_-layer"}}},
      {L"&Tools", {{L"&Run Script...", L"^C^C_script"}, {L"Load &Menu...", L"^C^C_menuload"},
                   {L"&Toolbars", L"^C^C_-toolbar"}}},
      {L"&Draw", {}},
      {L"Dime&nsion", {}},
      {L"&Modify", {{L"&Attribute", L"^C^C_-attedit"}}},
      {L"&Window", {}},
      {L"&Help", {{L"&Help", L"^C^C_help"}}},
  };
  return menus;
}

}  // namespace

MenuManager::MenuManager() {
  // An empty group marks an entry as the host's own; ItemsOf and FindByLabel branch on it.
  for (auto& m : HostMenus()) bar_.push_back({m.label, L"", L""});
}

// Uses AnswersTo, whereas IsLoaded and Unload compare the group's own name without regard to case.
// The pointer leads into groups_, so a later Load or Unload can invalidate it.
MenuGroup* MenuManager::FindGroup(const std::wstring& group) {
  for (auto& g : groups_)
    if (g.AnswersTo(group)) return &g;
  return nullptr;
}

bool MenuManager::IsLoaded(const std::wstring& group) const {
  for (auto& g : groups_)
    if (sb::EqualsNoCase(g.name, group)) return true;
  return false;
}

bool MenuManager::Load(const std::filesystem::path& file) {
  auto result = ReadCuiFile(file);
  if (!result) {
    Say(Format(L"Cannot load the menu file \"%ls\": %ls.", sb::WideFromPath(file).c_str(), result.message().c_str()));
    return false;
  }
  MenuGroup group = std::move(*result);
  // The name is known only after the file has been read, so the duplicate test comes here. A
  // refused duplicate leaves the group already loaded as it was.
  if (IsLoaded(group.name)) {
    Say(Format(L"Menu group \"%ls\" is loaded already.", group.name.c_str()));
    return false;
  }
  Say(Format(L"Menu group \"%ls\" loaded from \"%ls\".", group.name.c_str(), sb::WideFromPath(file).c_str()));
  groups_.push_back(std::move(group));
  return true;
}

bool MenuManager::Unload(const std::wstring& group) {
  for (auto it = groups_.begin(); it != groups_.end(); ++it)
    if (sb::EqualsNoCase(it->name, group)) {
      // Bar entries go first, because the comparison reads the name out of the group that the next
      // line destroys.
      std::erase_if(bar_, [&](const BarEntry& e) { return sb::EqualsNoCase(e.group, it->name); });
      groups_.erase(it);
      return true;
    }
  return false;
}

int MenuManager::MenuCmd(const std::wstring& command) {
  // "P<n>=+GROUP.alias" or "P<n>=-"
  if (command.size() < 4 || (command[0] != L'P' && command[0] != L'p')) return RTERROR;
  size_t eq = command.find(L'=');
  // An equals sign before position 2 would leave no digits between it and the P.
  if (eq == std::wstring::npos || eq < 2) return RTERROR;
  std::wstring digits = command.substr(1, eq - 1);
  for (wchar_t c : digits)
    if (!std::iswdigit(c)) return RTERROR;
  // At most four digits keeps the number within 9999, so stoul cannot overflow and throw.
  if (digits.size() > 4) return RTERROR;
  size_t index = std::stoul(digits);
  std::wstring rest = command.substr(eq + 1);
  if (rest == L"-") {
    if (index >= bar_.size()) return RTERROR;
    bar_.erase(bar_.begin() + static_cast<long>(index));
    return RTNORM;
  }
  if (rest.size() < 2 || rest[0] != L'+') return RTERROR;
  rest.erase(0, 1);
  size_t dot = rest.find(L'.');
  if (dot == std::wstring::npos) return RTERROR;
  MenuGroup* group = FindGroup(rest.substr(0, dot));
  if (!group) return RTERROR;
  PullDownMenu* menu = group->FindPullDown(rest.substr(dot + 1));
  if (!menu) return RTERROR;
  // A pull-down already on the bar is left where it is and the call still succeeds, so repeating a
  // command adds no second copy. The names compared are the group's and menu's own, not the
  // spelling in the command.
  for (auto& e : bar_)
    if (sb::EqualsNoCase(e.group, group->name) && sb::EqualsNoCase(e.alias, menu->alias)) return RTNORM;
  // Insertion past the end becomes an append: P99 on the initial bar of 11 entries gives index 11.
  // Removal, by contrast, refuses a position past the end.
  index = std::min(index, bar_.size());
  bar_.insert(bar_.begin() + static_cast<long>(index), BarEntry{menu->label, group->name, menu->alias});
  return RTNORM;
}

// With a dot, as in GROUP.name, the part before the first dot must fit the group; without one, the
// earliest loaded group that has the toolbar wins. group_out is written only on success, and the
// result points into groups_.
Toolbar* MenuManager::FindToolbar(const std::wstring& name, MenuGroup** group_out) {
  size_t dot = name.find(L'.');
  for (auto& g : groups_) {
    Toolbar* t = nullptr;
    if (dot != std::wstring::npos) {
      if (g.AnswersTo(name.substr(0, dot))) t = g.FindToolbar(name.substr(dot + 1));
    } else {
      t = g.FindToolbar(name);
    }
    if (t) {
      if (group_out) *group_out = &g;
      return t;
    }
  }
  return nullptr;
}

// Returns a copy, so callers must not keep pointers into a temporary result. An entry whose group
// or pull-down can no longer be found yields an empty list.
std::vector<MenuItem> MenuManager::ItemsOf(const BarEntry& entry) const {
  if (entry.group.empty()) {
    std::vector<MenuItem> items;
    for (auto& m : HostMenus())
      if (entry.label == m.label)
        for (auto& [label, macro] : m.items) items.push_back(MenuItem{label, macro, L"", false, {}});
    return items;
  }
  for (auto& g : groups_)
    if (sb::EqualsNoCase(g.name, entry.group))
      for (auto& p : g.pulldowns)
        if (sb::EqualsNoCase(p.alias, entry.alias)) return p.items;
  return {};
}

namespace {

// Walks one path part per level: for Draw/Circle it finds Draw here and then looks for Circle
// among its children. The first item with a matching label decides the result; later items with
// the same label are not tried.
const MenuItem* FindIn(const std::vector<MenuItem>& items, std::wstring_view path) {
  size_t slash = path.find(L'/');
  std::wstring_view head = path.substr(0, slash);
  for (auto& item : items) {
    if (item.separator || !sb::EqualsNoCase(PlainLabel(item.label), head)) continue;
    // The path must end on a leaf. Naming an item that has children gives null, since that item
    // opens a submenu.
    if (slash == std::wstring_view::npos) return item.children.empty() ? &item : nullptr;
    return FindIn(item.children, path.substr(slash + 1));
  }
  return nullptr;
}

}  // namespace

const MenuItem* MenuManager::FindByLabel(const std::wstring& path) const {
  size_t slash = path.find(L'/');
  if (slash == std::wstring::npos) return nullptr;
  std::wstring head = path.substr(0, slash), rest = path.substr(slash + 1);
  for (auto& entry : bar_) {
    if (!sb::EqualsNoCase(PlainLabel(entry.label), head)) continue;
    // ItemsOf answers a copy for host menus; keep the group's own items.
    if (entry.group.empty()) {
      // Static storage keeps the returned pointer alive after the call. The next lookup that
      // matches a host pull-down replaces the list, so the pointer must be used before then.
      static std::vector<MenuItem> host_items;
      host_items = ItemsOf(entry);
      return FindIn(host_items, rest);
    }
    for (auto& g : groups_)
      if (sb::EqualsNoCase(g.name, entry.group))
        for (auto& p : g.pulldowns)
          if (sb::EqualsNoCase(p.alias, entry.alias)) return FindIn(p.items, rest);
  }
  // Toolbars are tried after the bar, so a bar entry with the same label takes precedence. A
  // toolbar without the wanted button does not stop the search.
  for (auto& g : groups_)
    for (auto& t : g.toolbars)
      if (sb::EqualsNoCase(PlainLabel(t.label), head) || sb::EqualsNoCase(t.alias, head))
        if (const MenuItem* b = FindIn(t.buttons, rest)) return b;
  return nullptr;
}

// The main window is a token: the host draws nothing, but the window is a
// distinct handle that owns the menu bar and message boxes.
namespace {
struct MainWindowToken {
  int unused = 0;
} g_main_window;
// Menu handles are addresses of these tokens. A pull-down token stores a bar position, not a menu,
// so after the bar changes the same handle describes whatever now stands at that position.
struct MenuToken {
  int index;  // -1: the bar; otherwise the bar item whose pull-down this is
};
MenuToken g_bar{-1};
// Held through pointers so that the addresses given out as handles stay valid when the vector
// grows.
std::vector<std::unique_ptr<MenuToken>> g_pulldowns;
}  // namespace

HWND MenuManager::main_window() const { return reinterpret_cast<HWND>(&g_main_window); }

}  // namespace sb::cad::host

using sb::cad::host::Host;

namespace {

// Compares the handle with the known token addresses before anything reads through it, so an
// unknown handle becomes null instead of being dereferenced.
sb::cad::host::MenuToken* Token(HMENU h) {
  auto* t = reinterpret_cast<sb::cad::host::MenuToken*>(h);
  if (t == &sb::cad::host::g_bar) return t;
  for (auto& p : sb::cad::host::g_pulldowns)
    if (p.get() == t) return t;
  return nullptr;
}

// The items under a menu handle: bar entries' labels or a pull-down's items.
bool ItemText(sb::cad::host::MenuToken* t, UINT pos, std::wstring& text, bool& separator, int& submenu) {
  // submenu is the entry's position for the bar and -1 for an item in a pull-down. False means the
  // position is out of range, or the bar has shrunk below the token's index.
  auto& menus = Host::Get().menus();
  separator = false;
  submenu = -1;
  if (t->index < 0) {
    if (pos >= menus.bar().size()) return false;
    text = menus.bar()[pos].label;
    submenu = static_cast<int>(pos);
    return true;
  }
  if (static_cast<size_t>(t->index) >= menus.bar().size()) return false;
  auto items = menus.ItemsOf(menus.bar()[static_cast<size_t>(t->index)]);
  if (pos >= items.size()) return false;
  text = items[pos].label;
  separator = items[pos].separator;
  return true;
}

}  // namespace

HMENU GetMenu(HWND hWnd) {
  if (hWnd != Host::Get().menus().main_window()) return nullptr;
  return reinterpret_cast<HMENU>(&sb::cad::host::g_bar);
}

int GetMenuItemCount(HMENU hMenu) {
  auto* t = Token(hMenu);
  if (!t) return -1;
  auto& menus = Host::Get().menus();
  if (t->index < 0) return static_cast<int>(menus.bar().size());
  if (static_cast<size_t>(t->index) >= menus.bar().size()) return -1;
  return static_cast<int>(menus.ItemsOf(menus.bar()[static_cast<size_t>(t->index)]).size());
}

HMENU GetSubMenu(HMENU hMenu, int nPos) {
  auto* t = Token(hMenu);
  // Only the bar has submenus here; a pull-down handle gets null.
  if (!t || t->index >= 0 || nPos < 0 || static_cast<size_t>(nPos) >= Host::Get().menus().bar().size())
    return nullptr;
  // Reusing the token gives the same handle each time for one position and keeps the list from
  // growing with repeated queries.
  for (auto& p : sb::cad::host::g_pulldowns)
    if (p->index == nPos) return reinterpret_cast<HMENU>(p.get());
  sb::cad::host::g_pulldowns.push_back(std::make_unique<sb::cad::host::MenuToken>(sb::cad::host::MenuToken{nPos}));
  return reinterpret_cast<HMENU>(sb::cad::host::g_pulldowns.back().get());
}

int GetMenuStringW(HMENU hMenu, UINT uIDItem, LPWSTR lpString, int nMaxCount, UINT uFlag) {
  auto* t = Token(hMenu);
  if (!t || !(uFlag & MF_BYPOSITION)) return 0;
  std::wstring text;
  bool separator;
  int sub;
  if (!ItemText(t, uIDItem, text, separator, sub) || separator) {
    if (lpString && nMaxCount > 0) lpString[0] = 0;
    return 0;
  }
  // Without a usable buffer the answer is the full length, not counting the terminator. With one,
  // the text is cut to fit: "&File" into 4 characters stores "&Fi" and returns 3.
  if (!lpString || nMaxCount <= 0) return static_cast<int>(text.size());
  size_t n = std::min<size_t>(text.size(), static_cast<size_t>(nMaxCount - 1));
  text.copy(lpString, n);
  lpString[n] = 0;
  return static_cast<int>(n);
}

BOOL GetMenuItemInfoW(HMENU hmenu, UINT item, BOOL fByPosition, LPMENUITEMINFOW mii) {
  auto* t = Token(hmenu);
  if (!t || !fByPosition || !mii) return FALSE;
  std::wstring text;
  bool separator;
  int sub;
  if (!ItemText(t, item, text, separator, sub)) return FALSE;
  if (mii->fMask & (MIIM_FTYPE | MIIM_TYPE)) mii->fType = separator ? MFT_SEPARATOR : MFT_STRING;
  if (mii->fMask & MIIM_STATE) mii->fState = 0;
  if (mii->fMask & MIIM_ID) mii->wID = item;
  // A submenu position comes back only for the bar, so hmenu is the right parent to pass on.
  if (mii->fMask & MIIM_SUBMENU) mii->hSubMenu = sub >= 0 ? GetSubMenu(hmenu, sub) : nullptr;
  if (mii->fMask & (MIIM_STRING | MIIM_TYPE)) {
    if (separator) text.clear();
    // A caller can ask for the length first, then allocate one more character for the terminator
    // and call again. In the other branch cch is at least 1, so cch - 1 cannot wrap around.
    if (!mii->dwTypeData || mii->cch == 0) {
      mii->cch = static_cast<UINT>(text.size());
    } else {
      size_t n = std::min<size_t>(text.size(), mii->cch - 1);
      text.copy(mii->dwTypeData, n);
      mii->dwTypeData[n] = 0;
      mii->cch = static_cast<UINT>(n);
    }
  }
  return TRUE;
}

BOOL DrawMenuBar(HWND hWnd) { return hWnd == Host::Get().menus().main_window() ? TRUE : FALSE; }

bool acedIsMenuGroupLoaded(const ACHAR* groupName) {
  return groupName && Host::Get().menus().IsLoaded(groupName);
}

int acedMenuCmd(const ACHAR* str) { return str ? Host::Get().menus().MenuCmd(str) : RTERROR; }

HWND adsw_acadMainWnd() { return Host::Get().menus().main_window(); }

AcadFrameWindow* acedGetAcadFrame() {
  // One shared object serves all callers, who must not delete it.
  static AcadFrameWindow frame;
  frame.m_hWnd = adsw_acadMainWnd();
  return &frame;
}
