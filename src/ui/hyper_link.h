#pragma once
// CHyperLink: a static text that behaves as a web link. Bound to a static of
// a dialog template by subclassing, it underlines its text, fits its window
// to it, shows a hand cursor and a tooltip with the address, changes colour
// while the pointer is over it and once it has been visited, and opens the
// address when clicked.
#include <string>

#include "framework/afxwin.h"

class CHyperLink : public CStatic {
 public:
  CHyperLink();
  ~CHyperLink() override;

  // The address; with a window, the window is refitted and the tooltip
  // shows the new address.
  void SetLinkTarget(const std::wstring& target);
  std::wstring LinkTarget() const;

  // A hover colour of -1 (0xFFFFFFFF) stands for the system's highlight
  // colour. Repaints a live window.
  void SetLinkColours(COLORREF normal, COLORREF visited, COLORREF hover = static_cast<COLORREF>(-1));
  COLORREF GetLinkColour() const;
  COLORREF GetVisitedColour() const;
  COLORREF GetHoverColour() const;

  void SetVisitedState(bool visited);
  bool GetVisitedState() const;

  // The control keeps its own copy of the cursor (the caller keeps theirs);
  // null puts the default hand cursor back.
  void SetHandCursor(HCURSOR cursor);
  HCURSOR GetHandCursor() const;

  void SetUnderlined(bool underlined);
  bool GetUnderlined() const;

  void SetFitToText(bool fit);
  bool GetFitToText() const;

  // Opens the address with the shell's "open" verb; failing that, with the
  // program the registry names for web pages (".htm"). Answers a value above
  // 32 on success, else the failure code (0 when out of memory).
  [[nodiscard]] static INT_PTR OpenLink(const std::wstring& address, int show) noexcept;
  // The message box for a failed open: a fixed first line, then what the
  // code means.
  static void ShowOpenError(INT_PTR code);

  // Every message goes to the tooltip first.
  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  void PreSubclassWindow() override;

  // Sizes the window to its text in the link font, keeping the edge (or the
  // middle) that the static's alignment keeps.
  void FitToText();
  // The hand cursor 106 of the Windows folder's "winhlp32.exe", when the
  // control holds no cursor yet; none when it cannot be loaded.
  void LoadHandCursor();
  // A new link font from the window's font with the underline flag; the old
  // one goes once the window uses the new.
  void BuildLinkFont();

  HBRUSH CtlColor(CDC* dc, UINT ctlColor);
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
  void OnMouseMove(UINT flags, CPoint point);
  void OnClicked();
  DECLARE_MESSAGE_MAP()

  COLORREF normalColour_;
  COLORREF visitedColour_;
  COLORREF hoverColour_;
  bool overLink_ = false;
  bool visited_ = false;
  bool underlined_ = true;
  bool fitToText_ = true;
  std::wstring target_;
  CFont linkFont_;
  HCURSOR cursor_ = nullptr;
  CToolTipCtrl toolTip_;
};
