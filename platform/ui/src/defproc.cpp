// The default procedure of the framework's windows, by kind: what the
// platform's own window classes (static, button, edit, list view, up-down,
// tab) do with the messages that reach them.
#include <algorithm>

#include "framework/controls.h"
#include "framework/gdi.h"
#include "window_state.h"

using sb::ui::StateOf;
using sb::ui::WindowState;

namespace {

// Gives each kind of control its default behaviour by working on its WindowState record.
// DefWindowProc is the entry: it stores and returns text, font, check and spin values, paints, and
// turns mouse messages into focus, state changes and notifications to the parent. Those
// notifications are sent, not posted, so the parent's handler has finished before the control goes
// on, and its answer can stop or alter what follows. ClickSpin applies the same scheme to the
// arrows of an up-down control.
void NotifyParentCommand(WindowState* s, WORD code) {
  if (!s->parent) return;
  SendMessageW(s->parent->hwnd, WM_COMMAND, MAKEWPARAM(s->id, code), reinterpret_cast<LPARAM>(s->hwnd));
}

// Fills in the sender's fields; the caller sets only the code. Returns the parent's answer, or 0,
// meaning no objection, when there is no parent.
LRESULT NotifyParent(WindowState* s, NMHDR& header) {
  if (!s->parent) return 0;
  header.hwndFrom = s->hwnd;
  header.idFrom = s->id;
  return SendMessageW(s->parent->hwnd, WM_NOTIFY, s->id, reinterpret_cast<LPARAM>(&header));
}

// An auto radio button checked by a click clears the others of its group.
void CheckRadio(WindowState* s) {
  for (WindowState* other : sb::ui::GroupOf(s))
    if (other->IsRadio() && other != s && other->check) {
      other->check = 0;
      other->dirty = true;
    }
  s->check = 1;
  s->dirty = true;
}

std::wstring FormatInBase(int value, int base) {
  if (base == 16) {
    wchar_t buffer[16];
    // Pads to four digits but does not cut: 26 gives 0x001A and 70000 gives 0x11170. The cast
    // shows a negative value as its unsigned bit pattern.
    swprintf(buffer, 16, L"0x%04X", static_cast<unsigned>(value));
    return buffer;
  }
  return std::to_wstring(value);
}

void SetSpinPos(WindowState* s, int pos) {
  // The limits may be given in reverse order, so they are sorted for std::clamp, which needs the
  // lower one first. With lower 10 and upper 0, position 15 becomes 10.
  int lo = std::min(s->lower, s->upper), hi = std::max(s->lower, s->upper);
  s->pos = std::clamp(pos, lo, hi);
  // The buddy is held as a bare handle, so its record is looked up first, and a buddy without one
  // gets no text.
  if ((s->style & UDS_SETBUDDYINT) && StateOf(s->buddy))
    SendMessageW(s->buddy, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(FormatInBase(s->pos, s->base).c_str()));
}

UINT DrawTextFormat(DWORD style) {
  UINT format = 0;
  // The two low bits hold the alignment as one value, so they are compared whole. SS_RIGHT with
  // SS_CENTERIMAGE gives right-aligned, vertically centred text on a single line.
  if ((style & 0x3) == SS_CENTER) format |= DT_CENTER;
  if ((style & 0x3) == SS_RIGHT) format |= DT_RIGHT;
  // A static breaks its text at words, except a one-line centred one.
  format |= (style & SS_CENTERIMAGE) ? DT_VCENTER | DT_SINGLELINE : DT_WORDBREAK;
  return format;
}

void Paint(CWnd* wnd, WindowState* s) {
  CPaintDC dc(wnd);
  // Drawing uses client coordinates, so the window's rectangle is moved to the origin: left 20 and
  // right 120 become 0 and 100.
  RECT client{0, 0, s->rect.right - s->rect.left, s->rect.bottom - s->rect.top};
  if (s->font) dc.SelectObject(CFont::FromHandle(s->font));
  if (s->IsStatic()) {
    // Sent before the text is drawn, so the parent can set colours on this same device context.
    // The brush it may return is not used.
    if (s->parent)
      SendMessageW(s->parent->hwnd, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc.m_hDC),
                   reinterpret_cast<LPARAM>(s->hwnd));
    dc.DrawText(s->text, &client, DrawTextFormat(s->style));
  } else if (s->IsPushButton() && (s->style & BS_TYPEMASK) == BS_OWNERDRAW) {
    // An owner-drawn button gets no default picture. The parent receives its state and device
    // context in WM_DRAWITEM, and without a parent nothing is drawn.
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_BUTTON;
    item.CtlID = s->id;
    item.itemAction = ODA_DRAWENTIRE;
    if (s->pushed) item.itemState |= ODS_SELECTED;
    if (sb::ui::FocusWindow() == s->hwnd) item.itemState |= ODS_FOCUS;
    if (!s->IsEnabled()) item.itemState |= ODS_DISABLED;
    item.hwndItem = s->hwnd;
    item.hDC = dc.m_hDC;
    item.rcItem = client;
    if (s->parent) SendMessageW(s->parent->hwnd, WM_DRAWITEM, s->id, reinterpret_cast<LPARAM>(&item));
  } else if (s->IsButton()) {
    if (s->parent)
      SendMessageW(s->parent->hwnd, WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc.m_hDC),
                   reinterpret_cast<LPARAM>(s->hwnd));
    UINT state = DFCS_BUTTONPUSH | (s->pushed ? DFCS_PUSHED : 0) | (s->IsEnabled() ? 0 : DFCS_INACTIVE);
    if (s->IsPushButton()) dc.DrawFrameControl(&client, DFC_BUTTON, state);
    dc.DrawText(s->text, &client, DT_SINGLELINE | DT_VCENTER | (s->IsPushButton() ? DT_CENTER : 0));
  } else if (s->kind == L"edit") {
    if (s->parent)
      SendMessageW(s->parent->hwnd, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc.m_hDC),
                   reinterpret_cast<LPARAM>(s->hwnd));
    dc.DrawText(s->text, &client, DT_SINGLELINE | ((s->style & ES_RIGHT) ? DT_RIGHT : 0));
  }
}

int FindItemForRightClick(WindowState* s) {
  // The click's coordinates play no part: the row reported is the focused one, or -1 when no row
  // has the focus.
  for (size_t i = 0; i < s->items.size(); ++i)
    if (s->items[i].state & LVIS_FOCUSED) return static_cast<int>(i);
  return -1;
}

}  // namespace

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  WindowState* s = State();
  // A window without a record answers 0 to every message.
  if (!s) return 0;
  switch (message) {
    case WM_SETTEXT:
      s->text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"";
      s->dirty = true;
      return TRUE;
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(s->text.size());
    case WM_GETTEXT: {
      if (wParam == 0) return 0;
      // wParam counts the terminating null, so one place is kept for it. With "abcdef" and a
      // buffer of 4, "abc" is copied and 3 is returned.
      size_t n = std::min<size_t>(s->text.size(), wParam - 1);
      auto* out = reinterpret_cast<wchar_t*>(lParam);
      std::copy_n(s->text.data(), n, out);
      out[n] = L'\0';
      return static_cast<LRESULT>(n);
    }
    case WM_SETFONT:
      s->font = reinterpret_cast<HFONT>(wParam);
      if (LOWORD(lParam)) s->dirty = true;
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(s->font);
    case WM_PAINT:
      Paint(this, s);
      return 0;
    case BM_GETCHECK:
      return s->check;
    case BM_SETCHECK:
      s->check = static_cast<int>(wParam);
      s->dirty = true;
      return 0;
    case BM_GETSTATE:
      return s->check | (s->pushed ? BST_PUSHED : 0) | (sb::ui::FocusWindow() == s->hwnd ? BST_FOCUS : 0);
    case BM_SETSTATE:
      s->pushed = wParam != 0;
      s->dirty = true;
      return 0;
    case BM_CLICK:
      // A programmed click runs through the same two messages as a real one, so handlers for them
      // see it and a disabled button ignores it.
      SendMessageW(s->hwnd, WM_LBUTTONDOWN, 0, 0);
      SendMessageW(s->hwnd, WM_LBUTTONUP, 0, 0);
      return 0;
    case WM_LBUTTONDOWN:
      if (!s->IsEnabled()) return 0;
      if (s->IsButton() && s->kind != L"groupbox") {
        s->pushed = true;
        SetFocus();
        sb::ui::PaintMarked(s);
      } else if (s->kind == L"edit" || s->kind == L"listview") {
        SetFocus();
      } else if (s->IsStatic() && (s->style & SS_NOTIFY)) {
        // A static reports its click as the button goes down.
        NotifyParentCommand(s, STN_CLICKED);
      }
      return 0;
    case WM_LBUTTONUP:
      if (!s->IsEnabled()) return 0;
      if (s->IsButton() && s->kind != L"groupbox") {
        bool wasPushed = s->pushed;
        s->pushed = false;
        s->dirty = true;
        // A release counts as a click only if the button was pressed before it, so a stray
        // WM_LBUTTONUP neither toggles nor notifies.
        if (!wasPushed) return 0;
        // The check changes before BN_CLICKED goes out, so the parent's handler reads the new
        // state.
        if (s->IsCheck()) s->check = s->check ? 0 : 1;
        if (s->IsRadio()) CheckRadio(s);
        NotifyParentCommand(s, BN_CLICKED);
      }
      return 0;
    case WM_RBUTTONUP:
      if (!s->IsEnabled()) return 0;
      if (s->kind == L"listview" || s->kind == L"tab") {
        NMITEMACTIVATE nm{};
        nm.hdr.code = NM_RCLICK;
        nm.iItem = s->kind == L"listview" ? FindItemForRightClick(s) : -1;
        // A non-zero answer to NM_RCLICK means the parent dealt with the click, and no context
        // menu message follows.
        if (NotifyParent(s, nm.hdr)) return 0;
      }
      SendMessageW(s->hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(s->hwnd), lParam);
      return 0;
    case WM_CONTEXTMENU:
    case WM_HELP:
      // Unhandled, they go on to the parent, as the platform's default does.
      if (s->parent) return SendMessageW(s->parent->hwnd, message, wParam, lParam);
      return 0;
    case WM_SETCURSOR:
      // The parent may set the cursor for its children; else the client
      // area shows the class cursor, the arrow for every kind here.
      if (s->parent && SendMessageW(s->parent->hwnd, message, wParam, lParam)) return TRUE;
      // The hit code is signed, since some codes are negative, hence the cast. The arrow's handle
      // is shared, so loading it each time creates nothing new.
      if (static_cast<short>(LOWORD(lParam)) == HTCLIENT) ::SetCursor(LoadCursorW(nullptr, IDC_ARROW));
      return FALSE;
    case UDM_SETRANGE32:
      s->lower = static_cast<int>(wParam);
      s->upper = static_cast<int>(lParam);
      // Applying the present position again brings it into the new range and refreshes the buddy's
      // text: position 50 becomes 10 when the range shrinks to 0 to 10.
      SetSpinPos(s, s->pos);
      return 0;
    case UDM_GETRANGE32:
      if (wParam) *reinterpret_cast<int*>(wParam) = s->lower;
      if (lParam) *reinterpret_cast<int*>(lParam) = s->upper;
      return 0;
    case UDM_SETPOS32: {
      // Saved first because the message returns the old position, not the new one.
      int before = s->pos;
      SetSpinPos(s, static_cast<int>(lParam));
      return before;
    }
    case UDM_GETPOS32:
      // The optional flag reports an error on the platform; reading the stored position cannot
      // fail, so it is FALSE.
      if (lParam) *reinterpret_cast<BOOL*>(lParam) = FALSE;
      return s->pos;
    case UDM_SETBASE: {
      // A valid base is never 0, so a 0 result marks the refusal. An accepted base reaches the
      // buddy's text the next time SetSpinPos runs.
      if (wParam != 10 && wParam != 16) return 0;
      int before = s->base;
      s->base = static_cast<int>(wParam);
      return before;
    }
    case UDM_GETBASE:
      return s->base;
    case UDM_SETBUDDY: {
      HWND before = s->buddy;
      s->buddy = reinterpret_cast<HWND>(wParam);
      return reinterpret_cast<LRESULT>(before);
    }
    case UDM_GETBUDDY:
      return reinterpret_cast<LRESULT>(s->buddy);
    default:
      return 0;
  }
}

namespace sb::ui {

// One arrow click of an up-down control: the parent (and, reflected, the
// control) sees UDN_DELTAPOS and may change the position and delta it
// carries or refuse the change by answering non-zero.
void ClickSpin(WindowState* s, int delta) {
  NMUPDOWN nm{};
  nm.hdr.code = UDN_DELTAPOS;
  nm.iPos = s->pos;
  nm.iDelta = delta;
  if (NotifyParent(s, nm.hdr) != 0) return;
  // The fields are read again after the notification so that the parent's changes count. From
  // position 5 a delta of 1 gives 6, but a parent that sets iDelta to 10 gets 15, held within the
  // range.
  SetSpinPos(s, nm.iPos + nm.iDelta);
}

}  // namespace sb::ui
