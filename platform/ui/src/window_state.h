#pragma once
// The framework's record of one window: what a window of the platform keeps
// (text, styles, rectangle, states) and the data of its control kind. One
// record per window handle, owned by the registry here and destroyed with
// the window.
#include <memory>
#include <string>
#include <vector>

#include "framework/wnd.h"

namespace sb::ui {

struct ListItem {
  std::vector<std::wstring> texts;  // one per column (at least one)
  UINT state = 0;
};

struct ToolInfo {
  HWND wnd = nullptr;
  UINT_PTR id = 0;
  std::wstring text;
  bool hasRect = false;
  RECT rect{};
};

struct WindowState {
  HWND hwnd = nullptr;
  std::wstring kind;
  UINT id = 0;
  DWORD style = 0, exStyle = 0;
  std::wstring text;
  RECT rect{};  // in the parent's client coordinates (screen for top level)
  WindowState* parent = nullptr;
  HWND owner = nullptr;  // a top-level window's owner (a dialog's parent)
  std::vector<WindowState*> children;
  HINSTANCE resources = nullptr;    // a dialog's: the module its template came from
  CWnd* object = nullptr;           // the attached object, if any
  std::unique_ptr<CWnd> wrapper;    // FromHandle's object otherwise
  HFONT font = nullptr;
  unsigned long long serial = 0;  // creation order
  bool dirty = false;
  std::vector<std::wstring> lastPaint;

  // buttons
  int check = 0;
  bool pushed = false;
  // edit
  int selStart = 0, selEnd = 0;
  UINT limit = 0;
  std::wstring accepts;  // the range the dialog's validation takes ("1..65536"), once it ran
  // list view
  DWORD lvExStyle = 0;
  std::vector<std::pair<std::wstring, int>> columns;
  std::vector<ListItem> items;
  // up-down
  int lower = 0, upper = 100, pos = 0, base = 10;
  HWND buddy = nullptr;
  // tab strip
  std::vector<std::wstring> tabs;
  int curTab = -1;
  // tooltip
  bool active = false;
  int maxTipWidth = -1;
  std::vector<ToolInfo> tools;
  std::wstring shown;

  // Answers the object that handles the window's messages.
  CWnd* Target();
  bool IsEnabled() const { return !(style & WS_DISABLED); }
  bool IsVisible() const { return (style & WS_VISIBLE) != 0; }
  bool IsRadio() const;
  bool IsCheck() const;
  bool IsPushButton() const;  // push, default, menu button
  bool IsButton() const;      // any of the above and group boxes
  bool IsStatic() const;
  bool IsDialog() const { return kind == L"dialog"; }
};

// The record of a window, or null.
WindowState* StateOf(HWND hwnd);
// Creates a window with a record. parent null: a top-level window. Answers
// the record (owned by the registry).
WindowState* CreateWindowState(const std::wstring& kind, const std::wstring& text, DWORD style, DWORD exStyle,
                               const RECT& rect, WindowState* parent, UINT id);
// The calling thread's top-level windows, the most recently made (topmost)
// first.
std::vector<WindowState*> TopLevelWindows();
// Destroys the window, its children first.
void DestroyWindowState(WindowState* state);
// Paints the window now (WM_PAINT) and its marked children.
void PaintMarked(WindowState* state);
// The radio group of a button: from the control with WS_GROUP at or before
// it to the next control with WS_GROUP.
std::vector<WindowState*> GroupOf(WindowState* control);
// Where the window's rectangle lies on the screen.
RECT ScreenRect(const WindowState* state);
// Hands an input message to the window as the framework's message loop
// does: PreTranslateMessage of the window and each ancestor first (TRUE
// stops it), then the window procedure.
void DeliverInput(HWND target, UINT message, WPARAM wParam, LPARAM lParam);
// The message the calling thread's window procedure is handling now
// (innermost), or null.
const MSG* CurrentMessage();
// The focus and capture of the thread (null: none).
HWND& FocusWindow();
HWND& CaptureWindow();

}  // namespace sb::ui
