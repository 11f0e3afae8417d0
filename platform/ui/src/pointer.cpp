// Who gets mouse input: hit testing, capture, the pointer's moves and
// buttons, and input handed over through PreTranslateMessage.
#include "framework/pointer.h"

#include "base/trace.h"
#include "window_state.h"

using sb::ui::StateOf;
using sb::ui::WindowState;

namespace {

// A static without SS_NOTIFY and a group box answer HTTRANSPARENT to the
// hit test: the pointer falls through to what lies below.
bool LetsPointerThrough(const WindowState* s) {
  return (s->IsStatic() && !(s->style & SS_NOTIFY)) || s->kind == L"groupbox" || s->kind == L"tooltip";
}

bool Contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Children in Z order, topmost first: tab pages lie above the tab strip
// they sit on (they are put there when shown), the other children keep
// template order, the first on top.
std::vector<WindowState*> InZOrder(const WindowState* s) {
  std::vector<WindowState*> ordered;
  for (WindowState* c : s->children)
    if (c->IsDialog()) ordered.push_back(c);
  for (WindowState* c : s->children)
    if (!c->IsDialog()) ordered.push_back(c);
  return ordered;
}

WindowState* DeepestAt(WindowState* s, POINT screen) {
  for (WindowState* c : InZOrder(s)) {
    if (!c->IsVisible() || LetsPointerThrough(c) || !Contains(sb::ui::ScreenRect(c), screen)) continue;
    // A disabled window takes no mouse input; the point is its parent's.
    if (!c->IsEnabled()) return s;
    return DeepestAt(c, screen);
  }
  return s;
}

WindowState* EnabledSelfOrAncestor(WindowState* s) {
  while (s && !s->IsEnabled()) s = s->parent;
  return s;
}

POINT ClientPoint(const WindowState* s, POINT screen) {
  RECT r = sb::ui::ScreenRect(s);
  return POINT{screen.x - r.left, screen.y - r.top};
}

LPARAM Pack(POINT p) { return MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)); }

HWND& OverWindow() {
  thread_local HWND over = nullptr;
  return over;
}

POINT Pointer() {
  POINT p{0, 0};
  GetCursorPos(&p);
  return p;
}

// One mouse message at the pointer to `target` (the capture's, else the
// window under the pointer).
void SendMouse(HWND target, UINT message, WPARAM keys) {
  WindowState* s = StateOf(target);
  if (!s) return;
  POINT screen = Pointer();
  if (!sb::ui::CaptureWindow())
    SendMessageW(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(HTCLIENT, message));
  if (!StateOf(target)) return;
  sb::ui::DeliverInput(target, message, keys, Pack(ClientPoint(s, screen)));
}

// A move to `under` (the window a person points at now, or null): the
// capture's window hears it first; if that ends the capture, `under` hears
// it as well.
void MoveTo(POINT screen, HWND under) {
  sb::ui::SetPointer(screen);
  OverWindow() = under;
  HWND captured = sb::ui::CaptureWindow();
  if (StateOf(captured)) {
    SendMouse(captured, WM_MOUSEMOVE, 0);
    if (sb::ui::CaptureWindow() || under == captured) return;
  }
  if (under) SendMouse(under, WM_MOUSEMOVE, 0);
}

}  // namespace

namespace sb::ui {

void DeliverInput(HWND target, UINT message, WPARAM wParam, LPARAM lParam) {
  POINT at = Pointer();
  MSG msg{target, message, wParam, lParam, GetTickCount(), at};
  for (HWND h = target; WindowState* s = StateOf(h);) {
    HWND parent = s->parent ? s->parent->hwnd : nullptr;
    bool stop = false;
    try {
      stop = s->object && s->object->PreTranslateMessage(&msg);
    } catch (...) {
      SB_TRACE("ui", "exception in PreTranslateMessage of message 0x%x\n", message);
    }
    if (stop) return;
    h = parent;
  }
  if (StateOf(target)) SendMessageW(target, message, wParam, lParam);
}

void MovePointer(POINT screen) {
  WindowState* under = nullptr;
  for (WindowState* top : TopLevelWindows())
    if (top->IsVisible() && !LetsPointerThrough(top) && Contains(ScreenRect(top), screen)) {
      under = top->IsEnabled() ? DeepestAt(top, screen) : nullptr;
      break;
    }
  MoveTo(screen, under ? under->hwnd : nullptr);
}

void MovePointerOver(HWND hwnd) {
  WindowState* s = StateOf(hwnd);
  if (!s) return;
  RECT r = ScreenRect(s);
  POINT middle{r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2};
  WindowState* under = EnabledSelfOrAncestor(s);
  MoveTo(middle, under ? under->hwnd : nullptr);
}

void MovePointerAway() { MoveTo(POINT{-32000, -32000}, nullptr); }

void PressButton(UINT message) {
  HWND target = CaptureWindow();
  if (!StateOf(target)) target = OverWindow();
  WPARAM keys = message == WM_LBUTTONDOWN ? MK_LBUTTON : message == WM_RBUTTONDOWN ? MK_RBUTTON : 0;
  SendMouse(target, message, keys);
}

HWND PointerWindow() { return StateOf(OverWindow()) ? OverWindow() : nullptr; }

LRESULT TickTimer(HWND hwnd, UINT_PTR id) { return SendMessageW(hwnd, WM_TIMER, id, 0); }

}  // namespace sb::ui

// ---- hit testing and capture ----

CWnd* CWnd::WindowFromPoint(POINT screen) { return FromHandle(::WindowFromPoint(screen)); }

CWnd* CWnd::ChildWindowFromPoint(POINT client, UINT flags) const {
  return FromHandle(::ChildWindowFromPointEx(m_hWnd, client, flags));
}

HWND WindowFromPoint(POINT screen) {
  for (WindowState* top : sb::ui::TopLevelWindows())
    if (top->IsVisible() && !LetsPointerThrough(top) && Contains(sb::ui::ScreenRect(top), screen))
      return top->IsEnabled() ? DeepestAt(top, screen)->hwnd : nullptr;
  return nullptr;
}

HWND ChildWindowFromPoint(HWND parent, POINT client) { return ChildWindowFromPointEx(parent, client, CWP_ALL); }

HWND ChildWindowFromPointEx(HWND parent, POINT client, UINT flags) {
  WindowState* s = StateOf(parent);
  if (!s) return nullptr;
  if (!Contains(RECT{0, 0, s->rect.right - s->rect.left, s->rect.bottom - s->rect.top}, client)) return nullptr;
  for (WindowState* c : InZOrder(s)) {
    if ((flags & CWP_SKIPINVISIBLE) && !c->IsVisible()) continue;
    if ((flags & CWP_SKIPDISABLED) && !c->IsEnabled()) continue;
    if ((flags & CWP_SKIPTRANSPARENT) && LetsPointerThrough(c)) continue;
    if (Contains(c->rect, client)) return c->hwnd;
  }
  return parent;
}

CWnd* CWnd::SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }

CWnd* CWnd::GetCapture() { return FromHandle(sb::ui::CaptureWindow()); }

HWND SetCapture(HWND hwnd) {
  if (!StateOf(hwnd)) return nullptr;
  HWND before = sb::ui::CaptureWindow();
  sb::ui::CaptureWindow() = hwnd;
  if (before && before != hwnd && StateOf(before))
    SendMessageW(before, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return StateOf(before) ? before : nullptr;
}

HWND GetCapture() { return StateOf(sb::ui::CaptureWindow()) ? sb::ui::CaptureWindow() : nullptr; }

BOOL ReleaseCapture() {
  HWND before = sb::ui::CaptureWindow();
  sb::ui::CaptureWindow() = nullptr;
  if (StateOf(before)) SendMessageW(before, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}
