// Menus from menu resources, and popups.
#include "framework/menu.h"

#include <map>
#include <mutex>
#include <set>

#include "base/trace.h"
#include "menu_data.h"
#include "framework/backend.h"
#include "framework/resources.h"
#include "framework/templates.h"
#include "framework/wnd.h"

using sb::ui::MenuData;
using sb::ui::MenuItem;

namespace {

// A menu handle is the address of a MenuData, and live holds the addresses that still name one, so
// a handle is looked up here before it is dereferenced. The one lock guards both live and last.
struct MenuRegistry {
  std::mutex lock;
  std::set<MenuData*> live;
  sb::ui::PopupRecord last;
};

MenuRegistry& Menus() {
  static MenuRegistry registry;
  return registry;
}

MenuData* NewMenuData() {
  auto* data = new MenuData;
  MenuRegistry& r = Menus();
  std::lock_guard<std::mutex> guard(r.lock);
  r.live.insert(data);
  return data;
}

bool IsLive(MenuData* data) {
  MenuRegistry& r = Menus();
  std::lock_guard<std::mutex> guard(r.lock);
  return r.live.count(data) != 0;
}

void FreeMenuData(MenuData* data) {
  {
    // The inner scope drops the lock before the delete: destroying the items runs ~CMenu for each
    // submenu, which comes back here through DestroyMenu, and the mutex is not recursive.
    MenuRegistry& r = Menus();
    std::lock_guard<std::mutex> guard(r.lock);
    // Only the call that takes the address out of the set goes on to delete, so a second free of
    // the same handle does nothing.
    if (!r.live.erase(data)) return;
  }
  delete data;  // submenus go with their items
}

// Fills a menu level by level, and its data must be live already. Each level gets the same module
// and template id, so a popup shown on its own can still look up command names.
void Build(CMenu& menu, const std::vector<sb::ui::MenuEntry>& entries, HINSTANCE resources, UINT template_id) {
  menu.Data()->resources = resources;
  menu.Data()->template_id = template_id;
  for (const auto& e : entries) {
    switch (e.kind) {
      case sb::ui::MenuEntry::Kind::Separator:
        menu.AppendMenu(MF_SEPARATOR);
        break;
      case sb::ui::MenuEntry::Kind::Item:
        menu.AppendMenu(MF_STRING | (e.checked ? MF_CHECKED : 0) | (e.grayed ? MF_GRAYED : 0), e.id, e.text.c_str());
        break;
      case sb::ui::MenuEntry::Kind::Popup: {
        CMenu sub;
        sub.CreatePopupMenu();
        Build(sub, e.entries, resources, template_id);
        // The submenu is filled first, then detached, so that the local's destructor leaves it
        // alone and the new item takes it over.
        menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub.Detach()), e.text.c_str());
        break;
      }
    }
  }
}

}  // namespace

namespace sb::ui {

// A position counts in this menu only; a command is searched depth first, and the first match
// wins. The result points into the items vector, so appending to that menu can invalidate it.
MenuItem* FindMenuItem(MenuData* menu, UINT item, UINT flags) {
  if (!menu) return nullptr;
  if (flags & MF_BYPOSITION) return item < menu->items.size() ? &menu->items[item] : nullptr;
  for (auto& entry : menu->items) {
    // Popups never get an id and keep 0, so without this test a search for command 0 could stop at
    // one.
    if (!(entry.flags & (MF_POPUP | MF_SEPARATOR)) && entry.id == item) return &entry;
    if (entry.popup)
      if (MenuItem* found = FindMenuItem(entry.popup->Data(), item, flags)) return found;
  }
  return nullptr;
}

bool IsEnabledCommand(MenuData* menu, UINT id) {
  MenuItem* item = FindMenuItem(menu, id, MF_BYCOMMAND);
  return item && !(item->flags & (MF_GRAYED | MF_DISABLED));
}

PopupRecord LastPopup() {
  MenuRegistry& r = Menus();
  std::lock_guard<std::mutex> guard(r.lock);
  return r.last;
}

}  // namespace sb::ui

CMenu::~CMenu() {
  if (owned_) DestroyMenu();
}

// Checks the registry on each call, so a handle whose menu was destroyed through another object
// gives null here.
MenuData* CMenu::Data() const {
  auto* data = reinterpret_cast<MenuData*>(m_hMenu);
  return data && IsLive(data) ? data : nullptr;
}

// Ends ownership without destroying: whoever takes the handle must attach it, append it to a menu
// or destroy it.
HMENU CMenu::Detach() {
  HMENU menu = m_hMenu;
  m_hMenu = nullptr;
  owned_ = false;
  return menu;
}

BOOL CMenu::Attach(HMENU menu) {
  if (m_hMenu || !menu) return FALSE;
  m_hMenu = menu;
  owned_ = true;
  return TRUE;
}

BOOL CMenu::LoadMenu(UINT id) {
  if (m_hMenu) return FALSE;
  HINSTANCE module = AfxFindResourceHandle(MAKEINTRESOURCEW(id), RT_MENU);
  if (!module) return FALSE;
  auto tpl = sb::ui::LoadMenuTemplate(module, MAKEINTRESOURCEW(id));
  if (!tpl) {
    SB_TRACE("ui", "menu %u: %ls\n", id, tpl.message().c_str());
    return FALSE;
  }
  // Made only once the template has been read, so a failed load leaves the object empty and ready
  // for another try.
  m_hMenu = reinterpret_cast<HMENU>(NewMenuData());
  owned_ = true;
  Data()->resources = module;
  Data()->template_id = id;
  for (const auto& popup : tpl->popups) {
    CMenu sub;
    sub.CreatePopupMenu();
    Build(sub, popup.entries, module, id);
    AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub.Detach()), popup.text.c_str());
  }
  return TRUE;
}

BOOL CMenu::CreatePopupMenu() {
  if (m_hMenu) return FALSE;
  m_hMenu = reinterpret_cast<HMENU>(NewMenuData());
  owned_ = true;
  return TRUE;
}

// On success a popup's handle belongs to the new item; on FALSE it is still the caller's to
// destroy.
BOOL CMenu::AppendMenu(UINT flags, UINT_PTR idOrPopup, LPCWSTR text) {
  MenuData* data = Data();
  if (!data) return FALSE;
  MenuItem item;
  item.flags = flags;
  item.text = text ? text : L"";
  if (flags & MF_POPUP) {
    auto* sub = reinterpret_cast<MenuData*>(idOrPopup);
    if (!IsLive(sub)) return FALSE;
    item.popup = std::make_unique<CMenu>();
    item.popup->m_hMenu = reinterpret_cast<HMENU>(sub);
    item.popup->owned_ = true;  // destroyed with its parent
  } else {
    item.id = static_cast<UINT>(idOrPopup);
  }
  data->items.push_back(std::move(item));
  return TRUE;
}

// Frees the menu whether or not this object owns it, since owned_ matters to the destructor alone.
// The data is fetched first because Data() needs the handle cleared next.
BOOL CMenu::DestroyMenu() {
  MenuData* data = Data();
  m_hMenu = nullptr;
  owned_ = false;
  if (!data) return FALSE;
  FreeMenuData(data);
  return TRUE;
}

// The item keeps ownership of the returned object, which dies with this menu; an item without a
// popup gives null.
CMenu* CMenu::GetSubMenu(int position) const {
  MenuData* data = Data();
  if (!data || position < 0 || position >= static_cast<int>(data->items.size())) return nullptr;
  return data->items[static_cast<size_t>(position)].popup.get();
}

int CMenu::GetMenuItemCount() const {
  MenuData* data = Data();
  return data ? static_cast<int>(data->items.size()) : -1;
}

// A popup answers 0xFFFFFFFF, the same as a bad position, while a separator answers 0.
UINT CMenu::GetMenuItemID(int position) const {
  MenuData* data = Data();
  if (!data || position < 0 || position >= static_cast<int>(data->items.size())) return 0xFFFFFFFF;
  const MenuItem& item = data->items[static_cast<size_t>(position)];
  if (item.popup) return 0xFFFFFFFF;
  return item.flags & MF_SEPARATOR ? 0 : item.id;
}

UINT CMenu::GetMenuState(UINT item, UINT flags) const {
  MenuItem* found = sb::ui::FindMenuItem(Data(), item, flags);
  return found ? found->flags : 0xFFFFFFFF;
}

std::wstring CMenu::GetMenuString(UINT item, UINT flags) const {
  MenuItem* found = sb::ui::FindMenuItem(Data(), item, flags);
  return found ? found->text : std::wstring();
}

// Returns the earlier check state: unchecking an item whose flags hold MF_CHECKED (8) returns 8
// and clears that bit, leaving the other flags as they were.
UINT CMenu::CheckMenuItem(UINT item, UINT check) {
  MenuItem* found = sb::ui::FindMenuItem(Data(), item, check & MF_BYPOSITION);
  if (!found) return 0xFFFFFFFF;
  UINT before = found->flags & MF_CHECKED;
  found->flags = (found->flags & ~static_cast<UINT>(MF_CHECKED)) | (check & MF_CHECKED);
  return before;
}

UINT CMenu::EnableMenuItem(UINT item, UINT enable) {
  MenuItem* found = sb::ui::FindMenuItem(Data(), item, enable & MF_BYPOSITION);
  if (!found) return 0xFFFFFFFF;
  UINT before = found->flags & (MF_GRAYED | MF_DISABLED);
  // Both bits are cleared before the new ones go in, so enabling an item that was MF_GRAYED (1)
  // returns 1 and leaves neither set.
  found->flags = (found->flags & ~static_cast<UINT>(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  return before;
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT*) {
  MenuData* data = Data();
  if (!data || !owner) return FALSE;
  // Where it shows is known to the backend while it asks (LastPopup).
  {
    MenuRegistry& r = Menus();
    std::lock_guard<std::mutex> guard(r.lock);
    // Recorded with command 0 while the choice is open. The lock must be released before the
    // backend is asked, because reading the menu through Data() takes it again.
    r.last = sb::ui::PopupRecord{x, y, flags, owner->m_hWnd, 0};
  }
  UINT chosen = sb::ui::CurrentBackend().ChoosePopupCommand(*this, owner);
  // The backend's answer counts only if it is an enabled command of this menu or its submenus;
  // otherwise it is treated as a menu closed without a choice.
  if (chosen && !sb::ui::IsEnabledCommand(data, chosen)) chosen = 0;
  {
    MenuRegistry& r = Menus();
    std::lock_guard<std::mutex> guard(r.lock);
    r.last = sb::ui::PopupRecord{x, y, flags, owner->m_hWnd, chosen};
  }
  // With TPM_RETURNCMD the result is the command id itself, 0 for none, and no WM_COMMAND is
  // posted.
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
  if (!chosen) return FALSE;
  // Posted rather than sent, so the owner handles the command after this call has returned.
  owner->PostMessage(WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
  return TRUE;
}

CMenu* CMenu::FromHandle(HMENU menu) {
  // Wrappers for handles no object holds; they never destroy the menu.
  static std::mutex lock;
  static std::map<HMENU, std::unique_ptr<CMenu>> wrappers;
  if (!menu || !IsLive(reinterpret_cast<MenuData*>(menu))) return nullptr;
  std::lock_guard<std::mutex> guard(lock);
  auto& slot = wrappers[menu];
  if (!slot) slot = std::make_unique<CMenu>();
  // Set again on each call, since DestroyMenu on the wrapper clears its handle while the map keeps
  // the object.
  slot->m_hMenu = menu;
  return slot.get();
}
