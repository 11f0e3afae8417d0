/*
 * Draws a push button with a text and an arrow, and shows a popup menu below it on request. The
 * two parts share no state: DrawItem paints from the item structure and the window text, while
 * TrackMenu loads, shows and destroys its menu within one call and returns the choice.
 */
#include "ui/st_menu_button.h"

#include <new>
#include <string>

#include "base/trace.h"

namespace {

// The arrow: a downward triangle of six strokes, ten pixels wide at the top,
// a gap away from the text.
constexpr int kArrowGap = 5;
constexpr int kArrowWidth = 10;
constexpr int kArrowStrokes = 6;
constexpr int kArrowRise = 3;  // the top stroke lies this far above the middle
constexpr int kFocusInset = 3;

}  // namespace

BEGIN_MESSAGE_MAP(CStMenuButton, CButton)
END_MESSAGE_MAP()

int CStMenuButton::TrackMenu(UINT menuId) {
  CMenu menu;
  if (!menu.LoadMenu(menuId)) {
    SB_TRACE("ui", "menu button: no menu %u\n", menuId);
    return 0;
  }
  int chosen = 0;
  if (CMenu* popup = menu.GetSubMenu(0)) {
    CRect button;
    GetWindowRect(&button);
    // TPM_RETURNCMD makes the call answer the chosen id, and TPM_NONOTIFY keeps the menu from
    // sending messages to the button. The position is in screen coordinates, as GetWindowRect
    // gives it.
    chosen = popup->TrackPopupMenu(TPM_RETURNCMD | TPM_NONOTIFY, button.left, button.bottom, this);
  } else {
    SB_TRACE("ui", "menu button: menu %u has no submenu\n", menuId);
  }
  menu.DestroyMenu();
  return chosen;
}

void CStMenuButton::DrawItem(LPDRAWITEMSTRUCT item) {
  CDC* dc = item ? CDC::FromHandle(item->hDC) : nullptr;
  if (!dc) return;
  std::wstring text;
  try {
    text = GetWindowText();
  } catch (const std::bad_alloc&) {
    // Drawn without its text rather than not at all.
  }
  CPen pen(PS_SOLID, 0, GetSysColor((item->itemState & ODS_DISABLED) ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
  CPen* previous = dc->SelectObject(&pen);

  CRect rect(item->rcItem);
  dc->DrawFrameControl(&rect, DFC_BUTTON, DFCS_BUTTONPUSH | ((item->itemState & ODS_SELECTED) ? DFCS_PUSHED : 0));

  const int h = rect.Height() / 2;
  const int w = rect.Width() / 2;
  const CSize extent = dc->GetTextExtent(text);
  CRect textRect;
  textRect.top = h - extent.cy / 2;
  // Text and arrow move apart from the centre. With a width of 100 and text 40 wide, the text
  // starts at 25 and the arrow at 75.
  textRect.left = w - extent.cx / 2 - kArrowGap;
  dc->DrawText(text, &textRect, DT_CALCRECT);
  dc->DrawText(text, &textRect, DT_SINGLELINE | DT_BOTTOM);

  const int x = w + extent.cx / 2 + kArrowGap;
  for (int i = 0; i < kArrowStrokes; ++i) {
    // Each stroke is one pixel lower and shorter by one at both ends: x to x + 10, then x + 1 to x
    // + 9.
    dc->MoveTo(x + i, h - kArrowRise + i);
    dc->LineTo(x + kArrowWidth - i, h - kArrowRise + i);
  }

  if (item->itemState & ODS_FOCUS) {
    CRect focus(item->rcItem);
    focus.DeflateRect(kFocusInset, kFocusInset);
    dc->DrawFocusRect(&focus);
  }

  // The pen must be out of the device context before it is deleted.
  dc->SelectObject(previous);
  pen.DeleteObject();
}
