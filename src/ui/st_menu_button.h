#pragma once
// CStMenuButton: an owner-drawn push button with a drop-down arrow beside
// its text, which shows a menu under itself. The owner-draw style comes from
// the dialog template.
#include "framework/afxwin.h"

class CStMenuButton : public CButton {
 public:
  // Shows the first submenu of menu resource `menuId` (the current resource
  // search, so the module's resource module inside a command) with its
  // top-left corner at the button's bottom-left corner, and answers the
  // command chosen, or 0 when the menu is dismissed. A menu resource that
  // cannot be loaded, or has no submenu, also answers 0: the caller then
  // has nothing to act on, as after a dismissal.
  [[nodiscard]] int TrackMenu(UINT menuId);

  void DrawItem(LPDRAWITEMSTRUCT item) override;

 protected:
  DECLARE_MESSAGE_MAP()
};
