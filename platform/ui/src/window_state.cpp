// The registry of window records and the one window procedure of the
// framework's windows.
#include "window_state.h"

#include "base/trace.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

namespace sb::ui {

namespace {

// Keeps the record of each framework window and routes the platform's messages to the objects
// attached to them. The registry's map owns the records by handle; callers get plain pointers,
// which are good until DestroyWindowState drops the record. The window procedure looks up the
// record, notes the message in a per-thread slot and calls WindowProc on the record's target. The
// lock covers the map and the creation counter, not the fields of a record. Parent and child
// links, focus and capture are kept here too, so destruction has to undo them before the record
// goes.
struct Registry {
  std::mutex lock;
  std::map<HWND, std::unique_ptr<WindowState>> windows;
  unsigned long long created = 0;
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

// Returned by reference so that the window procedure can both swap a message in and put the outer
// one back.
const MSG*& Current() {
  thread_local const MSG* current = nullptr;
  return current;
}

LRESULT FrameworkWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages sent while CreateWindowExW runs arrive before the record is in the map, and those
  // sent by DestroyWindow after it has left; both go to the platform's default procedure.
  WindowState* state = StateOf(hwnd);
  if (!state) return DefWindowProcW(hwnd, message, wParam, lParam);
  // The message being handled, for CWnd::Default; a message sent from a
  // handler nests, so the outer one is put back afterwards.
  MSG msg{hwnd, message, wParam, lParam, 0, {0, 0}};
  const MSG* outer = std::exchange(Current(), &msg);
  // Stays 0 when a handler throws, and since the catch swallows the exception, the outer message
  // is restored on that path too.
  LRESULT result = 0;
  try {
    result = state->Target()->WindowProc(message, wParam, lParam);
  } catch (...) {
    // A handler's exception must not unwind through the platform's dispatch.
    SB_TRACE("ui", "exception in a handler of message 0x%x\n", message);
  }
  Current() = outer;
  return result;
}

const wchar_t kClassName[] = L"SheetbondFrameworkWindow";

void RegisterFrameworkClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &FrameworkWindowProc;
    wc.lpszClassName = kClassName;
    RegisterClassW(&wc);
  });
}

}  // namespace

const MSG* CurrentMessage() { return Current(); }

CWnd* WindowState::Target() {
  // An attached object comes first. The wrapper is made on first need and kept for the life of the
  // record, so repeated calls give the same pointer.
  if (object) return object;
  if (!wrapper) {
    wrapper = std::make_unique<CWnd>();
    wrapper->m_hWnd = hwnd;
  }
  return wrapper.get();
}

bool WindowState::IsRadio() const { return kind == L"radio"; }
bool WindowState::IsCheck() const { return kind == L"check"; }
bool WindowState::IsPushButton() const { return kind == L"button" || kind == L"defbutton" || kind == L"menubutton"; }
bool WindowState::IsButton() const { return IsRadio() || IsCheck() || IsPushButton() || kind == L"groupbox"; }
bool WindowState::IsStatic() const { return kind == L"static" || kind == L"hyperlink"; }

WindowState* StateOf(HWND hwnd) {
  if (!hwnd) return nullptr;
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  auto it = r.windows.find(hwnd);
  return it == r.windows.end() ? nullptr : it->second.get();
}

WindowState* CreateWindowState(const std::wstring& kind, const std::wstring& text, DWORD style, DWORD exStyle,
                               const RECT& rect, WindowState* parent, UINT id) {
  RegisterFrameworkClass();
  // A message-only window of zero size: the real style and rectangle live only in the record. The
  // platform isn't told the parent either, so it won't destroy children along with it.
  HWND hwnd = CreateWindowExW(0, kClassName, text.c_str(), 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  if (!hwnd) return nullptr;
  auto state = std::make_unique<WindowState>();
  state->hwnd = hwnd;
  state->kind = kind;
  state->text = text;
  state->style = style;
  state->exStyle = exStyle;
  state->rect = rect;
  state->parent = parent;
  state->id = id;
  state->dirty = true;  // a new window paints at the next chance
  WindowState* raw = state.get();
  {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    // Taken under the lock because threads share the counter; the first window gets 1.
    state->serial = ++r.created;
    r.windows[hwnd] = std::move(state);
  }
  if (parent) parent->children.push_back(raw);
  return raw;
}

void DestroyWindowState(WindowState* state) {
  while (!state->children.empty()) DestroyWindowState(state->children.back());
  if (state->parent) {
    auto& siblings = state->parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), state), siblings.end());
  }
  if (FocusWindow() == state->hwnd) FocusWindow() = nullptr;
  if (CaptureWindow() == state->hwnd) CaptureWindow() = nullptr;
  HWND hwnd = state->hwnd;
  // The object may outlive its window; with a null handle its destructor finds no record and does
  // nothing.
  if (state->object) state->object->m_hWnd = nullptr;
  // The record is moved out and freed after the lock is released. Freeing it destroys the wrapper,
  // whose destructor calls StateOf and would take the same non-recursive mutex again.
  std::unique_ptr<WindowState> owned;
  {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.windows.find(hwnd);
    if (it != r.windows.end()) {
      owned = std::move(it->second);
      r.windows.erase(it);
    }
  }
  ::DestroyWindow(hwnd);
}

std::vector<WindowState*> TopLevelWindows() {
  std::vector<WindowState*> top;
  DWORD thread = GetCurrentThreadId();
  {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    for (auto& [hwnd, state] : r.windows)
      if (!state->parent && GetWindowThreadProcessId(hwnd, nullptr) == thread) top.push_back(state.get());
  }
  // The map runs in handle order, which says nothing of age; serials 2, 5, 3 come out as 5, 3, 2.
  std::sort(top.begin(), top.end(), [](const WindowState* a, const WindowState* b) { return a->serial > b->serial; });
  return top;
}

void PaintMarked(WindowState* state) {
  if (state->dirty) {
    // Cleared before the message, so a handler that invalidates the window again leaves it marked
    // for the next pass.
    state->dirty = false;
    SendMessageW(state->hwnd, WM_PAINT, 0, 0);
  }
  std::vector<WindowState*> children = state->children;
  for (WindowState* child : children)
    if (StateOf(child->hwnd)) PaintMarked(child);
}

// With siblings A (WS_GROUP), B, C (WS_GROUP), D, asking for B gives A and B, asking for D gives C
// and D. If no WS_GROUP precedes the control, the group starts at the first sibling. Kinds aren't
// checked.
std::vector<WindowState*> GroupOf(WindowState* control) {
  std::vector<WindowState*> group;
  if (!control->parent) return {control};
  auto& siblings = control->parent->children;
  auto it = std::find(siblings.begin(), siblings.end(), control);
  auto start = it;
  while (start != siblings.begin() && !((*start)->style & WS_GROUP)) --start;
  for (auto i = start; i != siblings.end(); ++i) {
    if (i != start && ((*i)->style & WS_GROUP)) break;
    group.push_back(*i);
  }
  return group;
}

RECT ScreenRect(const WindowState* state) {
  RECT r = state->rect;
  // A parent at (100, 50) turns a child's {10, 20, 60, 40} into {110, 70, 160, 90}. Frames and
  // captions take no room in this reckoning.
  for (const WindowState* p = state->parent; p; p = p->parent) {
    r.left += p->rect.left;
    r.right += p->rect.left;
    r.top += p->rect.top;
    r.bottom += p->rect.top;
  }
  return r;
}

HWND& FocusWindow() {
  thread_local HWND focus = nullptr;
  return focus;
}

HWND& CaptureWindow() {
  thread_local HWND capture = nullptr;
  return capture;
}

}  // namespace sb::ui
