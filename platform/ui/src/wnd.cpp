// Command targets, message maps and CWnd.
#include <algorithm>
#include <cwchar>
#include <iterator>
#include <map>

#include "base/trace.h"
#include "framework/dialog.h"
#include "framework/gdi.h"
#include "window_state.h"

using sb::ui::StateOf;
using sb::ui::WindowState;

// ---- CCmdTarget ----

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  // The entry with a null call ends the scan of a map, and the null base function ends the chain
  // of maps.
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
  static const AFX_MSGMAP map = {nullptr, &entries[0]};
  return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// Searches from the most derived map towards the base. The first entry whose call returns true
// settles the message; one that returns false lets the search go on, so several handlers may see
// the same message.
bool CCmdTarget::DispatchToMap(AFX_MSG& msg, UINT code, UINT id) {
  // Reflected messages are brought back to their plain number just for this test, so a reflected
  // WM_COMMAND is matched by code and id as well.
  UINT base = msg.message >= WM_REFLECT_BASE ? msg.message - WM_REFLECT_BASE : msg.message;
  bool keyed = base == WM_COMMAND || base == WM_NOTIFY;
  for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->call; ++e) {
      if (e->message != msg.message) continue;
      // Entries of other messages match by number alone. For commands and notifications, a range
      // of 100 to 110 takes id 105 but not 111, and the code must be equal.
      if (keyed && (e->code != code || id < e->idFirst || id > e->idLast)) continue;
      if (e->call(this, msg)) return true;
    }
    if (!map->pfnGetBaseMap) break;
  }
  return false;
}

// Handlers reached this way get a zero lParam, even when the command came from a control.
BOOL CCmdTarget::OnCmdMsg(UINT id, int code) {
  AFX_MSG msg{WM_COMMAND, MAKEWPARAM(id, code), 0, 0};
  return DispatchToMap(msg, static_cast<UINT>(code), id);
}

// ---- CWnd ----

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

CWnd::CWnd() = default;

CWnd::~CWnd() {
  WindowState* s = State();
  if (!s) return;
  // False for the wrapper a record makes for itself, so that one's destruction changes nothing in
  // the record.
  if (s->object == this) {
    // A wrapper object dying before its window: the window stays (a
    // template's control) and its default procedure answers again; a
    // window the object created goes with it.
    s->object = nullptr;
    // The test looks at the window's place: one without a parent, or a tooltip, is destroyed.
    // Another child stays with its record, and later messages go to a wrapper.
    if (!s->parent || s->kind == L"tooltip") sb::ui::DestroyWindowState(s);
  }
}

WindowState* CWnd::State() const { return StateOf(m_hWnd); }

// For a window with a record this is the attached object or else its wrapper, never null.
CWnd* CWnd::FromHandle(HWND hwnd) {
  if (WindowState* s = StateOf(hwnd)) return s->Target();
  if (!hwnd || !::IsWindow(hwnd)) return nullptr;
  // A window of the platform that is none of the framework's (the host's
  // main window): an object of the thread's own, made once per handle and
  // dropped once its window is gone, as the framework's temporary objects.
  thread_local std::map<HWND, std::unique_ptr<CWnd>> foreign;
  // Swept at each lookup of a foreign handle, so a pointer got earlier must not be kept past the
  // life of its window.
  for (auto it = foreign.begin(); it != foreign.end();)
    it = ::IsWindow(it->first) ? std::next(it) : foreign.erase(it);
  auto& wrapper = foreign[hwnd];
  if (!wrapper) {
    wrapper = std::make_unique<CWnd>();
    wrapper->m_hWnd = hwnd;
  }
  return wrapper.get();
}

// Unlike FromHandle this makes no wrapper. The reflection code relies on it: a control without an
// attached object is skipped and the parent handles the message.
CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
  WindowState* s = StateOf(hwnd);
  return s ? s->object : nullptr;
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR kind, LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  if (m_hWnd) return FALSE;
  // A parent object that has no record counts as no parent, and the new window becomes a top-level
  // one.
  WindowState* p = parent ? parent->State() : nullptr;
  WindowState* s = sb::ui::CreateWindowState(kind ? kind : L"window", text ? text : L"", style, exStyle, rect, p, id);
  if (!s) return FALSE;
  // The object is attached only after the platform has made the window, so its handlers don't see
  // the messages sent during creation, WM_CREATE among them.
  s->object = this;
  m_hWnd = s->hwnd;
  // Copied once and without WM_SETFONT.
  if (p && p->font) s->font = p->font;
  return TRUE;
}

BOOL CWnd::DestroyWindow() {
  WindowState* s = State();
  if (!s) return FALSE;
  sb::ui::DestroyWindowState(s);
  m_hWnd = nullptr;
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  if (!parent) return FALSE;
  // GetDlgItem may make a wrapper for the control. Only its handle is used; once this object is
  // attached, Target prefers it.
  CWnd* item = parent->GetDlgItem(static_cast<int>(id));
  return item ? SubclassWindow(item->m_hWnd) : FALSE;
}

BOOL CWnd::SubclassWindow(HWND hwnd) {
  WindowState* s = StateOf(hwnd);
  // Refuses a handle without a record, a window that already has an object, and an object that
  // already has a window, so the pairing stays one to one.
  if (!s || s->object || m_hWnd) return FALSE;
  s->object = this;
  m_hWnd = hwnd;
  // Called after both links are set, so an override can already use the handle and the record.
  PreSubclassWindow();
  return TRUE;
}

// The window and its record live on, and messages then go to the wrapper. An object that isn't the
// attached one gets null and keeps its handle.
HWND CWnd::UnsubclassWindow() {
  WindowState* s = State();
  if (!s || s->object != this) return nullptr;
  s->object = nullptr;
  HWND hwnd = m_hWnd;
  m_hWnd = nullptr;
  return hwnd;
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // Being handled is told by the BOOL, not by the result: a handler that answers 0 still keeps the
  // default procedure out.
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case WM_COMMAND:
      // A declined command returns FALSE at once instead of reaching the map search below, since
      // OnCommand has already searched with the real code and id.
      if (OnCommand(wParam, lParam)) {
        *result = 0;
        return TRUE;
      }
      return FALSE;
    case WM_NOTIFY:
      return OnNotify(wParam, lParam, result);
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT: {
      // Colour messages go to the parent, but the control's own object is asked first; only if it
      // declines does the parent's map get a turn.
      CWnd* child = FromHandlePermanent(reinterpret_cast<HWND>(lParam));
      if (child && child->OnChildNotify(message, wParam, lParam, result)) return TRUE;
      break;
    }
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      CWnd* child = item ? FromHandlePermanent(item->hwndItem) : nullptr;
      // The base OnChildNotify declines WM_DRAWITEM, so a control draws itself by overriding that
      // method.
      if (child && child->OnChildNotify(message, wParam, lParam, result)) return TRUE;
      break;
    }
    default:
      break;
  }
  AFX_MSG msg{message, wParam, lParam, 0};
  // Code and id can be 0 because the messages that are matched by them have returned above. The
  // caller's result is written only when a handler took the message.
  if (!DispatchToMap(msg, 0, 0)) return FALSE;
  *result = msg.result;
  return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  HWND control = reinterpret_cast<HWND>(lParam);
  // A null lParam means a command from no control, such as a menu, so there is nothing to reflect
  // to.
  if (control) {
    CWnd* child = FromHandlePermanent(control);
    LRESULT ignored = 0;
    if (child && child->OnChildNotify(WM_COMMAND, wParam, lParam, &ignored)) return TRUE;
  }
  // A wParam of 0x00010064 splits into id 100 and code 1.
  return OnCmdMsg(LOWORD(wParam), HIWORD(wParam));
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* result) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  if (!header) return FALSE;
  CWnd* child = FromHandlePermanent(header->hwndFrom);
  // When the control's own handler takes the notification, the parent's map isn't searched.
  if (child && child->OnChildNotify(WM_NOTIFY, 0, lParam, result)) return TRUE;
  // Starts from the caller's result, so a handler that leaves it alone passes on what was there.
  AFX_MSG msg{WM_NOTIFY, 0, lParam, *result};
  if (!DispatchToMap(msg, header->code, static_cast<UINT>(header->idFrom))) return FALSE;
  *result = msg.result;
  return TRUE;
}

// Offers a parent's message to the control that caused it. The number is shifted by
// WM_REFLECT_BASE, which keeps these entries apart from those for messages sent to the control
// itself.
BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  AFX_MSG msg{WM_REFLECT_BASE + message, wParam, lParam, 0};
  UINT code = 0;
  if (message == WM_COMMAND) {
    code = HIWORD(wParam);
  } else if (message == WM_NOTIFY) {
    code = reinterpret_cast<NMHDR*>(lParam)->code;
    msg.result = *result;
  } else if (message == WM_CTLCOLORSTATIC || message == WM_CTLCOLORBTN || message == WM_CTLCOLOREDIT) {
    // Three platform messages become one reflected message: wParam carries a CDC pointer instead
    // of the raw handle, and lParam tells the kinds apart, 6 for static, 3 for button, 1 for edit.
    msg.message = WM_REFLECT_BASE + WM_CTLCOLOR;
    msg.wParam = reinterpret_cast<WPARAM>(CDC::FromHandle(reinterpret_cast<HDC>(wParam)));
    msg.lParam = message == WM_CTLCOLORSTATIC ? 6 : message == WM_CTLCOLORBTN ? 3 : 1;  // CTLCOLOR_*
  } else {
    return FALSE;
  }
  // The id is passed as 0, so a reflected command or notification entry matches only if its id
  // range includes 0.
  if (!DispatchToMap(msg, code, 0)) return FALSE;
  *result = msg.result;
  return TRUE;
}

// One DoDataExchange serves both directions, chosen by the flag. A failed exchange leaves it by
// exception, so the items after it are not exchanged while those before it stay done; other
// exceptions pass through to the caller.
BOOL CWnd::UpdateData(BOOL saveAndValidate) {
  CDataExchange dx(this, saveAndValidate);
  try {
    DoDataExchange(&dx);
  } catch (const sb::ui::DataExchangeFailed&) {
    return FALSE;
  }
  return TRUE;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return SendMessageW(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return PostMessageW(m_hWnd, message, wParam, lParam);
}

int CWnd::GetDlgCtrlID() const {
  WindowState* s = State();
  return s ? static_cast<int>(s->id) : 0;
}

CWnd* CWnd::GetDlgItem(int id) const {
  WindowState* s = State();
  if (!s) return nullptr;
  // Looks at direct children only, in creation order, so the first of two equal ids wins. Nested
  // dialogs and tooltips are passed over. An id of -1 compares as 0xFFFFFFFF, matching a record
  // that stores it so.
  for (WindowState* c : s->children)
    if (c->id == static_cast<UINT>(id) && !c->IsDialog() && c->kind != L"tooltip") return c->Target();
  return nullptr;
}

CWnd* CWnd::GetParent() const {
  WindowState* s = State();
  if (!s) return nullptr;
  // A top-level window answers its owner, as the platform's GetParent does.
  return s->parent ? s->parent->Target() : FromHandle(s->owner);
}

CWnd* CWnd::GetOwner() const {
  WindowState* s = State();
  if (!s) return nullptr;
  return s->parent ? s->parent->Target() : FromHandle(s->owner);
}

// Climbs parents but not owners, so an owned dialog is its own top-level parent.
CWnd* CWnd::GetTopLevelParent() const {
  WindowState* s = State();
  if (!s) return nullptr;
  while (s->parent) s = s->parent;
  return s->Target();
}

std::vector<CWnd*> CWnd::GetChildren() const {
  std::vector<CWnd*> children;
  if (WindowState* s = State())
    for (WindowState* c : s->children) children.push_back(c->Target());
  return children;
}

std::wstring CWnd::GetKind() const {
  WindowState* s = State();
  return s ? s->kind : std::wstring();
}

// Sent as a message so that the control's own handling runs; null becomes an empty string and the
// receiver has a real pointer to read.
void CWnd::SetWindowText(LPCWSTR text) { SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : L"")); }

// Reads the record directly and sends no WM_GETTEXT, so a handler for that message has no say
// here.
void CWnd::GetWindowText(std::wstring& text) const {
  WindowState* s = State();
  text = s ? s->text : std::wstring();
}

std::wstring CWnd::GetWindowText() const {
  std::wstring text;
  GetWindowText(text);
  return text;
}

int CWnd::GetWindowTextLength() const {
  WindowState* s = State();
  return s ? static_cast<int>(s->text.size()) : 0;
}

void CWnd::SetDlgItemText(int id, LPCWSTR text) {
  if (CWnd* item = GetDlgItem(id)) item->SetWindowText(text);
}

std::wstring CWnd::GetDlgItemText(int id) const {
  CWnd* item = GetDlgItem(id);
  return item ? item->GetWindowText() : std::wstring();
}

void CWnd::CheckDlgButton(int id, UINT check) {
  if (CWnd* item = GetDlgItem(id)) item->SendMessage(BM_SETCHECK, check);
}

UINT CWnd::IsDlgButtonChecked(int id) const {
  CWnd* item = GetDlgItem(id);
  // A missing control gives 0, the same as an unchecked one.
  return item ? static_cast<UINT>(item->SendMessage(BM_GETCHECK)) : 0;
}

DWORD CWnd::GetStyle() const {
  WindowState* s = State();
  return s ? s->style : 0;
}

DWORD CWnd::GetExStyle() const {
  WindowState* s = State();
  return s ? s->exStyle : 0;
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT) {
  WindowState* s = State();
  if (!s) return FALSE;
  DWORD before = s->style;
  // Removal comes first, so a bit named in both masks ends up set: 0110 with remove 0010 and add
  // 1010 gives 1110. Only the record changes; nothing is sent or marked for painting.
  s->style = (s->style & ~remove) | add;
  return before != s->style;
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT) {
  WindowState* s = State();
  if (!s) return FALSE;
  DWORD before = s->exStyle;
  s->exStyle = (s->exStyle & ~remove) | add;
  return before != s->exStyle;
}

BOOL CWnd::EnableWindow(BOOL enable) {
  WindowState* s = State();
  if (!s) return FALSE;
  BOOL wasDisabled = !s->IsEnabled();
  if (enable) s->style &= ~static_cast<DWORD>(WS_DISABLED);
  else s->style |= WS_DISABLED;
  // Nothing changed: disabling a disabled window compares 1 with 1 and returns before any message
  // or repaint. The answer is the former disabled state, not success.
  if (wasDisabled == !enable) return wasDisabled;
  // A disabled window can't keep the focus. The slot is just emptied; no WM_KILLFOCUS is sent.
  if (!enable && sb::ui::FocusWindow() == m_hWnd) sb::ui::FocusWindow() = nullptr;
  s->dirty = true;
  SendMessage(WM_ENABLE, enable);
  return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const {
  WindowState* s = State();
  // Only the window's own flag counts; a disabled parent doesn't show here.
  return s && s->IsEnabled();
}

BOOL CWnd::ShowWindow(int cmd) {
  WindowState* s = State();
  if (!s) return FALSE;
  BOOL was = s->IsVisible();
  // Every command other than SW_HIDE simply shows the window; minimizing and maximizing aren't
  // told apart.
  if (cmd == SW_HIDE) s->style &= ~static_cast<DWORD>(WS_VISIBLE);
  else s->style |= WS_VISIBLE;
  s->dirty = true;
  return was;
}

BOOL CWnd::IsWindowVisible() const {
  WindowState* s = State();
  if (!s) return FALSE;
  // Each ancestor must be visible as well, except dialogs: one without WS_VISIBLE neither hides
  // its controls nor counts as hidden itself.
  for (; s; s = s->parent)
    if (!s->IsVisible() && s->kind != L"dialog") return FALSE;
  return TRUE;
}

void CWnd::GetWindowRect(LPRECT rect) const {
  WindowState* s = State();
  *rect = s ? sb::ui::ScreenRect(s) : RECT{0, 0, 0, 0};
}

// The client area is the whole rectangle moved to the origin: {10, 20, 110, 70} gives {0, 0, 100,
// 50}.
void CWnd::GetClientRect(LPRECT rect) const {
  WindowState* s = State();
  *rect = s ? RECT{0, 0, s->rect.right - s->rect.left, s->rect.bottom - s->rect.top} : RECT{0, 0, 0, 0};
}

void CWnd::ScreenToClient(LPPOINT point) const {
  RECT r;
  // The window's corner serves as the client origin, so with the window at (110, 70) a screen
  // point (115, 75) becomes (5, 5). Without a record the rectangle is zero and the point stays as
  // it is.
  GetWindowRect(&r);
  point->x -= r.left;
  point->y -= r.top;
}

void CWnd::ScreenToClient(LPRECT rect) const {
  RECT r;
  GetWindowRect(&r);
  rect->left -= r.left, rect->right -= r.left, rect->top -= r.top, rect->bottom -= r.top;
}

void CWnd::ClientToScreen(LPPOINT point) const {
  RECT r;
  GetWindowRect(&r);
  point->x += r.left;
  point->y += r.top;
}

void CWnd::ClientToScreen(LPRECT rect) const {
  RECT r;
  GetWindowRect(&r);
  rect->left += r.left, rect->right += r.left, rect->top += r.top, rect->bottom += r.top;
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
  WindowState* s = State();
  if (!s) return;
  // Stored relative to the parent: (10, 20) with size 100 by 50 becomes {10, 20, 110, 70}.
  // Children follow by themselves, since ScreenRect adds this corner to theirs.
  s->rect = RECT{x, y, x + width, y + height};
  if (repaint) s->dirty = true;
}

void CWnd::MoveWindow(const RECT* rect, BOOL repaint) {
  MoveWindow(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
}

BOOL CWnd::SetWindowPos(const CWnd*, int x, int y, int cx, int cy, UINT flags) {
  WindowState* s = State();
  if (!s) return FALSE;
  RECT r = s->rect;
  // Moving comes first and keeps the size; sizing then measures from the new corner. {10, 20, 110,
  // 70} moved to (0, 0) with SWP_NOSIZE gives {0, 0, 100, 50}. The stacking argument is ignored.
  if (!(flags & SWP_NOMOVE)) {
    int w = r.right - r.left, h = r.bottom - r.top;
    r = RECT{x, y, x + w, y + h};
  }
  if (!(flags & SWP_NOSIZE)) {
    r.right = r.left + cx;
    r.bottom = r.top + cy;
  }
  s->rect = r;
  s->dirty = true;
  return TRUE;
}

CWnd* CWnd::SetFocus() {
  HWND before = sb::ui::FocusWindow();
  WindowState* s = State();
  if (!s || before == m_hWnd) return FromHandle(before);
  // A disabled window takes no keyboard input, so it cannot hold the focus.
  if (!s->IsEnabled()) return nullptr;
  sb::ui::FocusWindow() = m_hWnd;
  if (WindowState* old = StateOf(before)) {
    old->dirty = true;
    SendMessageW(before, WM_KILLFOCUS, reinterpret_cast<WPARAM>(m_hWnd), 0);
  }
  s->dirty = true;
  SendMessage(WM_SETFOCUS, reinterpret_cast<WPARAM>(before));
  return FromHandle(before);
}

CWnd* CWnd::GetFocus() { return FromHandle(sb::ui::FocusWindow()); }

void CWnd::SetFont(CFont* font, BOOL redraw) {
  SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font ? font->m_hObject : nullptr), redraw);
}

CFont* CWnd::GetFont() const {
  return CFont::FromHandle(reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)));
}

void CWnd::Invalidate(BOOL) {
  // Only marks the window; WM_PAINT is sent when PaintMarked next reaches it.
  if (WindowState* s = State()) s->dirty = true;
}

void CWnd::UpdateWindow() {
  if (WindowState* s = State()) sb::ui::PaintMarked(s);
}

BOOL CWnd::RedrawWindow(const RECT*, void*, UINT flags) {
  WindowState* s = State();
  if (!s) return FALSE;
  // Marked before the paint step, so both flags together paint at once. With RDW_UPDATENOW alone
  // an unmarked window is passed over, though its marked children still paint. The rectangle isn't
  // used: marking covers the whole window.
  if (flags & RDW_INVALIDATE) s->dirty = true;
  if (flags & RDW_UPDATENOW) sb::ui::PaintMarked(s);
  return TRUE;
}

int CWnd::MessageBox(LPCWSTR text, LPCWSTR caption, UINT type) {
  return MessageBoxW(m_hWnd, text, caption ? caption : L"Error", type);
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc) { return ::SetTimer(m_hWnd, id, elapse, proc); }

BOOL CWnd::KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }

// Repeats the innermost message with its raw parameters, whatever the handler did with its
// unpacked copies. Outside message handling there is nothing to repeat and the answer is 0.
LRESULT CWnd::Default() {
  const MSG* current = sb::ui::CurrentMessage();
  return current ? DefWindowProc(current->message, current->wParam, current->lParam) : 0;
}

// The base handlers ignore their unpacked arguments, as Default takes the originals from the
// current message. An override that calls its base thus gets the default handling for the message
// as it arrived.
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
// The default procedure's answer is passed back, since the sender acts on it.
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
BOOL CWnd::OnHelpInfo(HELPINFO*) { return static_cast<BOOL>(Default()); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
