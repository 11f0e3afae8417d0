#pragma once
// Windows of the framework: the command target with its message map, and
// CWnd, the window object that wraps one window of the tree.
//
// There is no screen. Every window keeps its state in memory (text, styles,
// rectangle, enabled and visible, the data of its control kind) and has a
// real handle of the Windows stand-in, so SendMessageW / PostMessageW and
// thread timers reach it. A window's messages go to the CWnd attached to it
// (its message map first, then DefWindowProc); a template's control has no
// object of its own until a class subclasses it (DDX_Control,
// SubclassDlgItem), and until then the framework's default procedure for its
// kind answers.
//
// Coordinates: screen coordinates are those of a top-level window's origin
// at 0,0 unless it was moved; a child's rectangle lies in its parent's client
// area, and client areas have no borders (client rectangle = window
// rectangle moved to 0,0).
//
// Threads: windows belong to the thread that created them; every call here
// is for that thread only.
#include <memory>
#include <string>
#include <vector>

#include "framework/afxdefs.h"

class CWnd;
class CDC;
class CFont;
class CDataExchange;

namespace sb::ui {
struct WindowState;
}

struct CPoint : POINT {
  CPoint() : POINT{0, 0} {}
  CPoint(int x0, int y0) : POINT{x0, y0} {}
  CPoint(POINT p) : POINT(p) {}
  bool operator==(const POINT& o) const { return x == o.x && y == o.y; }
};

struct CSize : SIZE {
  CSize() : SIZE{0, 0} {}
  CSize(int cx0, int cy0) : SIZE{cx0, cy0} {}
};

struct CRect : RECT {
  CRect() : RECT{0, 0, 0, 0} {}
  CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
  CRect(const RECT& r) : RECT(r) {}
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  CSize Size() const { return {Width(), Height()}; }
  CPoint TopLeft() const { return {left, top}; }
  CPoint BottomRight() const { return {right, bottom}; }
  CPoint CenterPoint() const { return {(left + right) / 2, (top + bottom) / 2}; }
  BOOL IsRectEmpty() const { return right <= left || bottom <= top; }
  void SetRect(int l, int t, int r, int b) { left = l, top = t, right = r, bottom = b; }
  void InflateRect(int x, int y) { left -= x, right += x, top -= y, bottom += y; }
  bool operator==(const RECT& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
  BOOL PtInRect(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  void DeflateRect(int x, int y) { left += x, right -= x, top += y, bottom -= y; }
  void OffsetRect(int x, int y) { left += x, right += x, top += y, bottom += y; }
  operator LPRECT() { return this; }
  operator const RECT*() const { return this; }
};

// ---- message maps ----
//
// A map is a static table per class, searched from the most derived class to
// CCmdTarget's empty one. Each entry names the message (with a notification
// code and a range of control ids where they matter) and a small function
// that unpacks the message and calls the member.
class CCmdTarget;

struct AFX_MSG {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  LRESULT result;
};

struct AFX_MSGMAP_ENTRY {
  UINT message;   // WM_COMMAND, WM_NOTIFY, WM_*, or one of them + WM_REFLECT_BASE
  UINT code;      // notification code (WM_COMMAND, WM_NOTIFY)
  UINT idFirst;   // control or command ids (WM_COMMAND, WM_NOTIFY)
  UINT idLast;
  // Calls the member; answers false when the member declined the message
  // (handlers that return BOOL), so the search goes on.
  bool (*call)(CCmdTarget* self, AFX_MSG& msg);
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

#define DECLARE_MESSAGE_MAP()                   \
 protected:                                     \
  static const AFX_MSGMAP* GetThisMessageMap(); \
  const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                       \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                 \
    using ThisClass [[maybe_unused]] = theClass;                                                  \
    using TheBaseClass [[maybe_unused]] = baseClass;                                               \
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {
#define END_MESSAGE_MAP()                                                          \
  { 0, 0, 0, 0, nullptr }                                                          \
  }                                                                                \
  ;                                                                                \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
  return &messageMap;                                                              \
  }

#define SB_MSG_CALL(body) [](CCmdTarget* self, AFX_MSG& m) -> bool { auto* t = static_cast<ThisClass*>(self); (void)t; (void)m; body }

// WM_COMMAND from a control or a menu: void fn().
#define ON_COMMAND(id, fn) {WM_COMMAND, 0, static_cast<UINT>(id), static_cast<UINT>(id), SB_MSG_CALL(t->fn(); return true;)},
#define ON_COMMAND_RANGE(idFirst, idLast, fn) \
  {WM_COMMAND, 0, static_cast<UINT>(idFirst), static_cast<UINT>(idLast), SB_MSG_CALL(t->fn(LOWORD(m.wParam)); return true;)},
#define ON_CONTROL(code, id, fn) {WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id), SB_MSG_CALL(t->fn(); return true;)},
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
// WM_NOTIFY from a control: void fn(NMHDR*, LRESULT*).
#define ON_NOTIFY(code, id, fn)                                                          \
  {WM_NOTIFY, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id),      \
   SB_MSG_CALL(t->fn(reinterpret_cast<NMHDR*>(m.lParam), &m.result); return true;)},
// Reflected to the control itself.
#define ON_NOTIFY_REFLECT(code, fn)                                   \
  {WM_REFLECT_BASE + WM_NOTIFY, static_cast<UINT>(code), 0, 0xFFFF, \
   SB_MSG_CALL(t->fn(reinterpret_cast<NMHDR*>(m.lParam), &m.result); return true;)},
#define ON_CONTROL_REFLECT(code, fn) \
  {WM_REFLECT_BASE + WM_COMMAND, static_cast<UINT>(code), 0, 0xFFFF, SB_MSG_CALL(t->fn(); return true;)},
// HBRUSH CtlColor(CDC*, UINT nCtlColor); a null brush leaves it to the parent.
#define ON_WM_CTLCOLOR_REFLECT()                                                                     \
  {WM_REFLECT_BASE + WM_CTLCOLOR, 0, 0, 0,                                                           \
   SB_MSG_CALL(HBRUSH b = t->CtlColor(reinterpret_cast<CDC*>(m.wParam), static_cast<UINT>(m.lParam)); \
               m.result = reinterpret_cast<LRESULT>(b); return b != nullptr;)},
// BOOL OnSetCursor(CWnd*, UINT nHitTest, UINT message).
#define ON_WM_SETCURSOR()                                                                              \
  {WM_SETCURSOR, 0, 0, 0,                                                                              \
   SB_MSG_CALL(m.result = t->OnSetCursor(CWnd::FromHandle(reinterpret_cast<HWND>(m.wParam)), LOWORD(m.lParam), \
                                         HIWORD(m.lParam));                                            \
               return true;)},
// void OnMouseMove(UINT flags, CPoint point).
#define ON_WM_MOUSEMOVE()   \
  {WM_MOUSEMOVE, 0, 0, 0, \
   SB_MSG_CALL(t->OnMouseMove(static_cast<UINT>(m.wParam), CPoint(static_cast<short>(LOWORD(m.lParam)), static_cast<short>(HIWORD(m.lParam)))); return true;)},
// BOOL OnHelpInfo(HELPINFO*).
#define ON_WM_HELPINFO() \
  {WM_HELP, 0, 0, 0, SB_MSG_CALL(m.result = t->OnHelpInfo(reinterpret_cast<HELPINFO*>(m.lParam)); return true;)},
// void OnLButtonDown(UINT flags, CPoint point), void OnLButtonUp(...).
#define ON_WM_LBUTTONDOWN()   \
  {WM_LBUTTONDOWN, 0, 0, 0, \
   SB_MSG_CALL(t->OnLButtonDown(static_cast<UINT>(m.wParam), CPoint(static_cast<short>(LOWORD(m.lParam)), static_cast<short>(HIWORD(m.lParam)))); return true;)},
#define ON_WM_LBUTTONUP()   \
  {WM_LBUTTONUP, 0, 0, 0, \
   SB_MSG_CALL(t->OnLButtonUp(static_cast<UINT>(m.wParam), CPoint(static_cast<short>(LOWORD(m.lParam)), static_cast<short>(HIWORD(m.lParam)))); return true;)},
// void OnTimer(UINT_PTR id).
#define ON_WM_TIMER() {WM_TIMER, 0, 0, 0, SB_MSG_CALL(t->OnTimer(static_cast<UINT_PTR>(m.wParam)); return true;)},
// LRESULT fn(WPARAM, LPARAM) for any message.
#define ON_MESSAGE(message, fn) \
  {static_cast<UINT>(message), 0, 0, 0, SB_MSG_CALL(m.result = t->fn(m.wParam, m.lParam); return true;)},

class CCmdTarget {
 public:
  virtual ~CCmdTarget() = default;
  // Looks for a WM_COMMAND entry (code, id) in the maps; true when handled.
  virtual BOOL OnCmdMsg(UINT id, int code);

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
  // The first entry for the message that handles it; true when one did.
  bool DispatchToMap(AFX_MSG& msg, UINT code, UINT id);
};

class CWnd : public CCmdTarget {
 public:
  CWnd();
  ~CWnd() override;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND m_hWnd = nullptr;
  operator HWND() const { return m_hWnd; }
  HWND GetSafeHwnd() const { return m_hWnd; }

  // The object attached to the window; for a window without one, a
  // framework-owned wrapper that lives as long as the window. A live window
  // of the platform that is not the framework's (the host's main window)
  // gets a wrapper of the calling thread's too: messages reach its
  // procedure, the framework's state calls answer as for no window. Null
  // for a handle that names no live window.
  static CWnd* FromHandle(HWND hwnd);
  static CWnd* FromHandlePermanent(HWND hwnd);

  // Creates a window of `kind` ("static", "button", "check", "radio", "edit",
  // "listview", "spin", "tab", "tooltip", "dialog", "window"...). FALSE when
  // this object already has a window.
  BOOL CreateEx(DWORD exStyle, LPCWSTR kind, LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // Destroys the window and its children (children first).
  virtual BOOL DestroyWindow();

  // Attaches this object to an existing window without an object (the
  // template's control `id` of `parent`). FALSE when there is no such
  // control or it already has an object. Calls PreSubclassWindow.
  BOOL SubclassDlgItem(UINT id, CWnd* parent);
  BOOL SubclassWindow(HWND hwnd);
  HWND UnsubclassWindow();
  virtual void PreSubclassWindow() {}

  // Called for each input message (mouse, keys) before it is dispatched,
  // for the target window and then each ancestor up to the dialog; TRUE
  // stops it.
  virtual BOOL PreTranslateMessage(MSG* msg);
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // The default procedure of the window's kind.
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
  // A notification of this control came to its parent: reflected entries
  // of this control's map get it first. TRUE when handled here.
  virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  virtual void DoDataExchange(CDataExchange*) {}
  // Moves data between the controls and the members (TRUE: controls to
  // members, with validation). FALSE when a validation failed: the message
  // was shown and the focus is on the failing control.
  BOOL UpdateData(BOOL saveAndValidate = TRUE);

  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  // Hands the message this thread's window procedure is handling now (the
  // innermost one, whichever window it was sent to, as the framework
  // keeps it) to this window's DefWindowProc and answers its result; 0 when
  // no message is being handled.
  LRESULT Default();

  // Base handlers of ON_WM_MOUSEMOVE, ON_WM_SETCURSOR, ON_WM_TIMER,
  // ON_WM_HELPINFO, ON_WM_LBUTTONDOWN and ON_WM_LBUTTONUP: a derived
  // handler calls them for the default handling, which is Default().
  // The default procedure: a mouse move does nothing; WM_SETCURSOR asks the
  // parent first (TRUE there ends it), else in the client area shows the
  // arrow, and answers FALSE; a timer does nothing; WM_HELP goes on to the
  // parent (a top-level dialog answers FALSE); button messages press and
  // release buttons, focus edits and lists.
  void OnMouseMove(UINT flags, CPoint point);
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
  void OnTimer(UINT_PTR id);
  BOOL OnHelpInfo(HELPINFO* info);
  void OnLButtonDown(UINT flags, CPoint point);
  void OnLButtonUp(UINT flags, CPoint point);

  int GetDlgCtrlID() const;
  CWnd* GetDlgItem(int id) const;
  // A child's parent; for a top-level window its owner (a modal dialog is
  // owned by the parent it was given, else by the main window the backend
  // names), as the platform's GetParent answers. GetOwner: the same.
  CWnd* GetParent() const;
  CWnd* GetOwner() const;
  CWnd* GetTopLevelParent() const;
  // Children in creation (template) order.
  std::vector<CWnd*> GetChildren() const;
  // Kind given at creation ("button", "check", ...).
  std::wstring GetKind() const;

  void SetWindowText(LPCWSTR text);
  void GetWindowText(std::wstring& text) const;
  std::wstring GetWindowText() const;
  int GetWindowTextLength() const;
  void SetDlgItemText(int id, LPCWSTR text);
  std::wstring GetDlgItemText(int id) const;
  void CheckDlgButton(int id, UINT check);
  UINT IsDlgButtonChecked(int id) const;

  DWORD GetStyle() const;
  DWORD GetExStyle() const;
  BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
  BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);
  BOOL EnableWindow(BOOL enable = TRUE);
  BOOL IsWindowEnabled() const;
  BOOL ShowWindow(int cmd);
  BOOL IsWindowVisible() const;

  void GetWindowRect(LPRECT rect) const;
  void GetClientRect(LPRECT rect) const;
  void ScreenToClient(LPPOINT point) const;
  void ScreenToClient(LPRECT rect) const;
  void ClientToScreen(LPPOINT point) const;
  void ClientToScreen(LPRECT rect) const;
  void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
  void MoveWindow(const RECT* rect, BOOL repaint = TRUE);
  BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);

  CWnd* SetFocus();
  static CWnd* GetFocus();
  // Mouse capture (per thread): while a window holds it, every mouse message
  // goes to it, in its client coordinates even when the pointer is outside.
  // Answers the window that held it before (which gets WM_CAPTURECHANGED
  // when it is another), or null.
  CWnd* SetCapture();
  static CWnd* GetCapture();

  // The window under a screen point: the deepest visible, enabled window
  // there, in Z order (a tab page lies above the tab strip it sits on, the
  // other children in template order); a static without SS_NOTIFY and a
  // group box let the pointer through to what lies below, as their hit
  // test answers HTTRANSPARENT. Null when no window is there.
  static CWnd* WindowFromPoint(POINT screen);
  // The child of this window at a point of its client area (flags CWP_*:
  // which children to pass over); this window when no child is there, null
  // when the point is outside the client area.
  CWnd* ChildWindowFromPoint(POINT client, UINT flags = CWP_ALL) const;

  void SetFont(CFont* font, BOOL redraw = TRUE);
  // The window's font; null when it has none (the system font).
  CFont* GetFont() const;
  // A client-area context (a CClientDC) owned by the framework until
  // ReleaseDC gives it back (1; 0 for a context this window did not hand
  // out). Null when the window does not exist.
  CDC* GetDC();
  int ReleaseDC(CDC* dc);

  // Marks the window for painting; UpdateWindow paints it now when marked.
  // Owner-drawn buttons paint through DrawItem; painting records its calls.
  void Invalidate(BOOL erase = TRUE);
  void UpdateWindow();
  BOOL RedrawWindow(const RECT* rect = nullptr, void* region = nullptr,
                    UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);

  int MessageBox(LPCWSTR text, LPCWSTR caption = nullptr, UINT type = MB_OK);
  UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc = nullptr);
  BOOL KillTimer(UINT_PTR id);

  // The framework's state of the window (for the framework's own pieces).
  sb::ui::WindowState* State() const;

 protected:
  // Message-map dispatch: WM_COMMAND, WM_NOTIFY, reflection, the map.
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  DECLARE_MESSAGE_MAP()

 private:
  friend struct sb::ui::WindowState;
};

// Module-wide functions of the platform for windows.
extern "C" {
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// Only the system cursors IDC_ARROW and IDC_HAND (instance null); a
// module's own cursor resource (RT_GROUP_CURSOR) otherwise. Null with
// ERROR_RESOURCE_NAME_NOT_FOUND.
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);
// A copy owned by the caller (DestroyCursor releases it).
HCURSOR CopyCursor(HCURSOR cursor);
BOOL DestroyCursor(HCURSOR cursor);
BOOL ReleaseCapture();
HWND SetCapture(HWND hwnd);
HWND GetCapture();
// Where the pointer is (screen coordinates): where it was last moved to
// (sb::ui::MovePointer and the scripted backend).
BOOL GetCursorPos(LPPOINT point);
HWND WindowFromPoint(POINT screen);
HWND ChildWindowFromPoint(HWND parent, POINT client);
HWND ChildWindowFromPointEx(HWND parent, POINT client, UINT flags);
}
#define LoadCursor LoadCursorW

namespace sb::ui {
// Puts the pointer at a screen point without telling any window (see
// framework/pointer.h for moves that windows see).
void SetPointer(POINT screen);
}
