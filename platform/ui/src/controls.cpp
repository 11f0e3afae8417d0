// The standard controls' calls over the window records.
#include "framework/controls.h"

#include <algorithm>

#include "window_state.h"

using sb::ui::WindowState;

// Implements the control classes as thin calls over the WindowState record that State() finds for
// a window. List, tab and tooltip calls read and change that record directly, while button checks
// and up-down values travel as messages, which CWnd::DefWindowProc answers from the same kind of
// record. Calls on a control without a record do nothing or return a neutral value such as 0, -1
// or an empty string. List changes that affect rows set dirty to mark the control for painting.
BOOL CStatic::Create(LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateEx(0, L"static", text, style, rect, parent, id);
}

// ---- buttons ----

BOOL CButton::Create(LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  // The button types are values within the mask, not separate flags, so they are compared whole. A
  // type not named here, such as BS_OWNERDRAW, becomes a plain "button", and Paint recognises it
  // later from the style bits.
  DWORD type = style & BS_TYPEMASK;
  const wchar_t* kind = type == BS_AUTOCHECKBOX ? L"check" : type == BS_AUTORADIOBUTTON ? L"radio"
                        : type == BS_GROUPBOX   ? L"groupbox"
                        : type == BS_DEFPUSHBUTTON ? L"defbutton" : L"button";
  return CreateEx(0, kind, text, style, rect, parent, id);
}

int CButton::GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
void CButton::SetCheck(int check) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(check)); }
UINT CButton::GetButtonStyle() const { return GetStyle() & BS_TYPEMASK; }
// The base class draws nothing; an owner-drawn button supplies its picture in an override.
void CButton::DrawItem(LPDRAWITEMSTRUCT) {}

// WM_DRAWITEM goes to the parent of an owner-drawn button first, and its reflection ends here.
// Returning TRUE marks it as handled, and other messages take the base class's route.
BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_DRAWITEM) {
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    *result = TRUE;
    return TRUE;
  }
  return CWnd::OnChildNotify(message, wParam, lParam, result);
}

// ---- edit ----

void CEdit::SetSel(int start, int end, BOOL) {
  if (WindowState* s = State()) {
    int n = static_cast<int>(s->text.size());
    // Both ends are held within the text, and a negative end means its full length. For "abc",
    // SetSel(0, -1) selects 0 to 3 and SetSel(1, 9) selects 1 to 3.
    s->selStart = std::clamp(start, 0, n);
    s->selEnd = end < 0 ? n : std::clamp(end, 0, n);
  }
}

void CEdit::GetSel(int& start, int& end) const {
  WindowState* s = State();
  start = s ? s->selStart : 0;
  end = s ? s->selEnd : 0;
}

void CEdit::SetLimitText(UINT max) {
  // Only the limit is recorded; text already in the control is not shortened.
  if (WindowState* s = State()) s->limit = max;
}

void CEdit::SetReadOnly(BOOL readOnly) {
  if (readOnly) ModifyStyle(0, ES_READONLY);
  else ModifyStyle(ES_READONLY, 0);
}

// ---- list view ----

DWORD CListCtrl::GetExtendedStyle() const {
  WindowState* s = State();
  return s ? s->lvExStyle : 0;
}

DWORD CListCtrl::SetExtendedStyle(DWORD style) {
  WindowState* s = State();
  if (!s) return 0;
  DWORD before = s->lvExStyle;
  s->lvExStyle = style;
  return before;
}

// Returns the position really used: a column index past the end is appended, so asking for 7 with
// two columns present gives 2. The format and sub-item arguments are ignored.
int CListCtrl::InsertColumn(int column, LPCWSTR heading, int, int width, int) {
  WindowState* s = State();
  if (!s || column < 0) return -1;
  std::wstring text = heading ? heading : L"";
  // A negative width asks for one that fits the heading: a heading measured at 40 gets 52.
  if (width < 0) width = sb::ui::MeasureText(text).cx + 12;
  size_t at = std::min<size_t>(static_cast<size_t>(column), s->columns.size());
  s->columns.insert(s->columns.begin() + static_cast<long>(at), {text, width});
  // Rows need at least one text per column. Shorter rows gain empty texts at their end, and rows
  // that are long enough stay as they are.
  for (auto& item : s->items)
    if (item.texts.size() < s->columns.size()) item.texts.resize(s->columns.size());
  s->dirty = true;
  return static_cast<int>(at);
}

BOOL CListCtrl::DeleteColumn(int column) {
  WindowState* s = State();
  if (!s || column < 0 || column >= static_cast<int>(s->columns.size())) return FALSE;
  s->columns.erase(s->columns.begin() + column);
  return TRUE;
}

int CListCtrl::GetColumnWidth(int column) const {
  WindowState* s = State();
  if (!s || column < 0 || column >= static_cast<int>(s->columns.size())) return 0;
  return s->columns[static_cast<size_t>(column)].second;
}

BOOL CListCtrl::SetColumnWidth(int column, int width) {
  WindowState* s = State();
  if (!s || column < 0 || column >= static_cast<int>(s->columns.size())) return FALSE;
  s->columns[static_cast<size_t>(column)].second = width;
  return TRUE;
}

int CListCtrl::GetColumnCount() const {
  WindowState* s = State();
  return s ? static_cast<int>(s->columns.size()) : 0;
}

int CListCtrl::InsertItem(int item, LPCWSTR text) { return InsertItem(LVIF_TEXT, item, text, 0, 0, 0, 0); }

// Inserts before the given row, or at the end when the index is larger than the row count, and
// returns the row's actual index. The image and item data arguments are not stored.
int CListCtrl::InsertItem(UINT mask, int item, LPCWSTR text, UINT state, UINT stateMask, int, LPARAM) {
  WindowState* s = State();
  if (!s || item < 0) return -1;
  sb::ui::ListItem entry;
  // At least one text exists even before the first column is added, so the write to texts[0] below
  // is always valid.
  entry.texts.resize(std::max<size_t>(1, s->columns.size()));
  if (mask & LVIF_TEXT) entry.texts[0] = text ? text : L"";
  // Without LVIF_STATE the row starts with no state bits, and with it only the bits named in
  // stateMask are taken.
  if (mask & LVIF_STATE) entry.state = state & stateMask;
  size_t at = std::min<size_t>(static_cast<size_t>(item), s->items.size());
  // Focus belongs to one row at a time, so a row that arrives focused takes the focus from the
  // rows already there.
  if (entry.state & LVIS_FOCUSED)
    for (auto& other : s->items) other.state &= ~static_cast<UINT>(LVIS_FOCUSED);
  s->items.insert(s->items.begin() + static_cast<long>(at), std::move(entry));
  s->dirty = true;
  return static_cast<int>(at);
}

BOOL CListCtrl::DeleteItem(int item) {
  WindowState* s = State();
  if (!s || item < 0 || item >= static_cast<int>(s->items.size())) return FALSE;
  s->items.erase(s->items.begin() + item);
  s->dirty = true;
  return TRUE;
}

BOOL CListCtrl::DeleteAllItems() {
  WindowState* s = State();
  if (!s) return FALSE;
  s->items.clear();
  s->dirty = true;
  return TRUE;
}

int CListCtrl::GetItemCount() const {
  WindowState* s = State();
  return s ? static_cast<int>(s->items.size()) : 0;
}

std::wstring CListCtrl::GetItemText(int item, int subItem) const {
  WindowState* s = State();
  // A bad row or sub-item index gives an empty string, which a caller cannot tell from an empty
  // cell.
  if (!s || item < 0 || item >= static_cast<int>(s->items.size())) return {};
  const auto& texts = s->items[static_cast<size_t>(item)].texts;
  if (subItem < 0 || subItem >= static_cast<int>(texts.size())) return {};
  return texts[static_cast<size_t>(subItem)];
}

BOOL CListCtrl::SetItemText(int item, int subItem, LPCWSTR text) {
  WindowState* s = State();
  if (!s || item < 0 || item >= static_cast<int>(s->items.size()) || subItem < 0) return FALSE;
  auto& texts = s->items[static_cast<size_t>(item)].texts;
  // A sub-item past the end widens this row alone: writing sub-item 4 in a row of two texts makes
  // it five long, with empty texts between. The column list does not change.
  if (static_cast<size_t>(subItem) >= texts.size()) texts.resize(static_cast<size_t>(subItem) + 1);
  texts[static_cast<size_t>(subItem)] = text ? text : L"";
  s->dirty = true;
  return TRUE;
}

UINT CListCtrl::GetItemState(int item, UINT mask) const {
  WindowState* s = State();
  if (!s || item < 0 || item >= static_cast<int>(s->items.size())) return 0;
  return s->items[static_cast<size_t>(item)].state & mask;
}

// Index -1 addresses every row, as in the platform's list view; other negative indexes are
// refused.
BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask) {
  WindowState* s = State();
  if (!s || item < -1 || item >= static_cast<int>(s->items.size())) return FALSE;
  // Only the bits in mask change. A row with state 3 (focused and selected), given state 0 and
  // mask LVIS_SELECTED (2), ends with 1 and stays focused.
  auto apply = [&](sb::ui::ListItem& entry) { entry.state = (entry.state & ~mask) | (state & mask); };
  if (item == -1) {
    for (auto& entry : s->items) apply(entry);
  } else {
    // Take the focus from the other rows before giving it to this one, so that it moves and is not
    // duplicated.
    if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED))
      for (auto& other : s->items) other.state &= ~static_cast<UINT>(LVIS_FOCUSED);
    apply(s->items[static_cast<size_t>(item)]);
  }
  // One focused item at most, whatever -1 asked for.
  if (item == -1 && (mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED)) {
    // Every row has just been given the focus bit; the first keeps it and the rest lose it again.
    bool first = true;
    for (auto& entry : s->items) {
      if (!first) entry.state &= ~static_cast<UINT>(LVIS_FOCUSED);
      first = false;
    }
  }
  s->dirty = true;
  return TRUE;
}

UINT CListCtrl::GetSelectedCount() const {
  WindowState* s = State();
  if (!s) return 0;
  return static_cast<UINT>(std::count_if(s->items.begin(), s->items.end(),
                                         [](const sb::ui::ListItem& e) { return (e.state & LVIS_SELECTED) != 0; }));
}

// Searches after start, so -1 begins at row 0 and start itself is never returned. With rows 1 and
// 3 selected, LVNI_SELECTED gives 1 from -1, 3 from 1, and -1 from 3. Flags given together must
// all match, and without either flag the next row is returned.
int CListCtrl::GetNextItem(int start, int flags) const {
  WindowState* s = State();
  if (!s) return -1;
  for (int i = std::max(start + 1, 0); i < static_cast<int>(s->items.size()); ++i) {
    UINT st = s->items[static_cast<size_t>(i)].state;
    if ((flags & LVNI_SELECTED) && !(st & LVIS_SELECTED)) continue;
    if ((flags & LVNI_FOCUSED) && !(st & LVIS_FOCUSED)) continue;
    return i;
  }
  return -1;
}

// Nothing is scrolled: the answer only tells whether the row exists.
BOOL CListCtrl::EnsureVisible(int item, BOOL) { return item >= 0 && item < GetItemCount(); }

// ---- up-down ----

void CSpinButtonCtrl::SetRange32(int lower, int upper) {
  // A negative lower limit survives the trip through the unsigned WPARAM, because the handler
  // casts it back to int.
  SendMessage(UDM_SETRANGE32, static_cast<WPARAM>(lower), upper);
}

void CSpinButtonCtrl::GetRange32(int& lower, int& upper) const {
  // The message carries the addresses of both variables, and the handler writes the limits through
  // them.
  SendMessage(UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower), reinterpret_cast<LPARAM>(&upper));
}

// Returns the position before the change. The new one is clamped to the range by SetSpinPos in
// defproc.cpp.
int CSpinButtonCtrl::SetPos(int pos) { return static_cast<int>(SendMessage(UDM_SETPOS32, 0, pos)); }
int CSpinButtonCtrl::GetPos() const { return static_cast<int>(SendMessage(UDM_GETPOS32)); }
// Only 10 and 16 are accepted. Another base leaves the setting alone and returns 0.
int CSpinButtonCtrl::SetBase(int base) { return static_cast<int>(SendMessage(UDM_SETBASE, static_cast<WPARAM>(base))); }
UINT CSpinButtonCtrl::GetBase() const { return static_cast<UINT>(SendMessage(UDM_GETBASE)); }

// Returns the previous buddy. Passing null detaches the present one.
CWnd* CSpinButtonCtrl::SetBuddy(CWnd* buddy) {
  return FromHandle(
      reinterpret_cast<HWND>(SendMessage(UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy ? buddy->m_hWnd : nullptr))));
}

CWnd* CSpinButtonCtrl::GetBuddy() const { return FromHandle(reinterpret_cast<HWND>(SendMessage(UDM_GETBUDDY))); }

// ---- tab strip ----

int CTabCtrl::InsertItem(int item, LPCWSTR text) {
  WindowState* s = State();
  if (!s || item < 0) return -1;
  size_t at = std::min<size_t>(static_cast<size_t>(item), s->tabs.size());
  s->tabs.insert(s->tabs.begin() + static_cast<long>(at), text ? text : L"");
  // The first tab becomes the selected one. Later insertions at or before the selection move its
  // index along, so the same tab stays selected: with B selected in A, B, inserting at 0 changes
  // curTab from 1 to 2.
  if (s->curTab < 0) s->curTab = 0;
  else if (static_cast<int>(at) <= s->curTab && s->tabs.size() > 1) ++s->curTab;
  return static_cast<int>(at);
}

int CTabCtrl::GetItemCount() const {
  WindowState* s = State();
  return s ? static_cast<int>(s->tabs.size()) : 0;
}

int CTabCtrl::GetCurSel() const {
  WindowState* s = State();
  return s ? s->curTab : -1;
}

// Changes the index alone and sends no notification; CAdUiTab::SetActiveTab adds the page
// switching and the TCN_SELCHANGE. Returns the earlier selection, or -1 for a bad index.
int CTabCtrl::SetCurSel(int item) {
  WindowState* s = State();
  if (!s || item < 0 || item >= static_cast<int>(s->tabs.size())) return -1;
  int before = s->curTab;
  s->curTab = item;
  return before;
}

std::wstring CTabCtrl::GetItemText(int item) const {
  WindowState* s = State();
  if (!s || item < 0 || item >= static_cast<int>(s->tabs.size())) return {};
  return s->tabs[static_cast<size_t>(item)];
}

// ---- tooltips ----

BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style) {
  return CreateEx(WS_EX_TOPMOST, L"tooltip", L"", WS_POPUP | style, RECT{0, 0, 0, 0}, parent, 0);
}

void CToolTipCtrl::Activate(BOOL activate) {
  if (WindowState* s = State()) {
    s->active = activate != FALSE;
    // Deactivating hides the current tip at once. After reactivation, a tip appears only with the
    // next relayed mouse move.
    if (!s->active) s->shown.clear();
  }
}

// A tool is identified by its window and id together. Adding the same pair again replaces the
// whole entry, rectangle included, so the list holds no duplicates. Without a rectangle the tool
// covers its entire window.
BOOL CToolTipCtrl::AddTool(CWnd* wnd, LPCWSTR text, const RECT* rect, UINT_PTR id) {
  WindowState* s = State();
  if (!s || !wnd || !wnd->m_hWnd) return FALSE;
  sb::ui::ToolInfo tool;
  tool.wnd = wnd->m_hWnd;
  tool.id = id;
  tool.text = text ? text : L"";
  if (rect) {
    tool.hasRect = true;
    tool.rect = *rect;
  }
  for (auto& existing : s->tools)
    if (existing.wnd == tool.wnd && existing.id == id) {
      existing = tool;
      return TRUE;
    }
  s->tools.push_back(tool);
  return TRUE;
}

void CToolTipCtrl::DelTool(CWnd* wnd, UINT_PTR id) {
  WindowState* s = State();
  if (!s || !wnd) return;
  s->tools.erase(std::remove_if(s->tools.begin(), s->tools.end(),
                                [&](const sb::ui::ToolInfo& t) { return t.wnd == wnd->m_hWnd && t.id == id; }),
                 s->tools.end());
}

void CToolTipCtrl::UpdateTipText(LPCWSTR text, CWnd* wnd, UINT_PTR id) {
  WindowState* s = State();
  if (!s || !wnd) return;
  for (auto& t : s->tools)
    if (t.wnd == wnd->m_hWnd && t.id == id) t.text = text ? text : L"";
}

void CToolTipCtrl::GetText(std::wstring& text, CWnd* wnd, UINT_PTR id) const {
  // Cleared first, so an unknown tool or a missing window leaves an empty text and not the
  // caller's old one.
  text.clear();
  WindowState* s = State();
  if (!s || !wnd) return;
  for (auto& t : s->tools)
    if (t.wnd == wnd->m_hWnd && t.id == id) text = t.text;
}

int CToolTipCtrl::GetToolCount() const {
  WindowState* s = State();
  return s ? static_cast<int>(s->tools.size()) : 0;
}

int CToolTipCtrl::SetMaxTipWidth(int width) {
  WindowState* s = State();
  if (!s) return -1;
  int before = s->maxTipWidth;
  s->maxTipWidth = width;
  return before;
}

int CToolTipCtrl::GetMaxTipWidth() const {
  WindowState* s = State();
  return s ? s->maxTipWidth : -1;
}

// Works out the shown tip from one mouse move and ignores other messages. The old tip is cleared
// before the search, so moving off every tool hides it, and where tools overlap the one added
// first wins.
void CToolTipCtrl::RelayEvent(MSG* msg) {
  WindowState* s = State();
  if (!s || !msg) return;
  if (msg->message != WM_MOUSEMOVE) return;
  s->shown.clear();
  if (!s->active) return;
  // The casts to short keep the sign of coordinates left of or above the window: a low word of
  // 0xFFFB reads as -5, not 65531.
  POINT p{static_cast<short>(LOWORD(msg->lParam)), static_cast<short>(HIWORD(msg->lParam))};
  for (const auto& t : s->tools) {
    if (t.wnd != msg->hwnd) continue;
    // The right and bottom edges lie outside the tool: a rectangle from 0 to 10 contains 9 but not
    // 10.
    if (t.hasRect && !(p.x >= t.rect.left && p.x < t.rect.right && p.y >= t.rect.top && p.y < t.rect.bottom)) continue;
    s->shown = t.text;
    return;
  }
}

std::wstring CToolTipCtrl::GetShownText() const {
  WindowState* s = State();
  return s ? s->shown : std::wstring();
}

BOOL CToolTipCtrl::IsActive() const {
  WindowState* s = State();
  return s && s->active;
}
