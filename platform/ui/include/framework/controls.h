#pragma once
// The standard controls: static texts, buttons (push, check, radio,
// owner-drawn), edits, list views, up-down (spin) controls, tab controls and
// tooltips. Their state lives with the window, so a template's control works
// before any class subclasses it; these classes only add the calls.
#include <string>
#include <vector>

#include "framework/gdi.h"
#include "framework/wnd.h"

class CStatic : public CWnd {
 public:
  BOOL Create(LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF);
};

class CButton : public CWnd {
 public:
  BOOL Create(LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // BST_CHECKED / BST_UNCHECKED.
  int GetCheck() const;
  void SetCheck(int check);
  UINT GetButtonStyle() const;
  // Owner-drawn buttons (BS_OWNERDRAW) paint through this.
  virtual void DrawItem(LPDRAWITEMSTRUCT item);
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

class CEdit : public CWnd {
 public:
  void SetSel(int start, int end, BOOL noScroll = FALSE);
  void GetSel(int& start, int& end) const;
  void SetLimitText(UINT max);
  void SetReadOnly(BOOL readOnly = TRUE);
};

class CListCtrl : public CWnd {
 public:
  DWORD GetExtendedStyle() const;
  DWORD SetExtendedStyle(DWORD style);
  int InsertColumn(int column, LPCWSTR heading, int format = LVCFMT_LEFT, int width = -1, int subItem = -1);
  BOOL DeleteColumn(int column);
  int GetColumnWidth(int column) const;
  BOOL SetColumnWidth(int column, int width);
  int GetColumnCount() const;
  // Inserts before `item` (at the end when beyond); answers the index, -1 on
  // failure.
  int InsertItem(int item, LPCWSTR text);
  int InsertItem(UINT mask, int item, LPCWSTR text, UINT state, UINT stateMask, int image, LPARAM param);
  BOOL DeleteItem(int item);
  BOOL DeleteAllItems();
  int GetItemCount() const;
  std::wstring GetItemText(int item, int subItem) const;
  BOOL SetItemText(int item, int subItem, LPCWSTR text);
  UINT GetItemState(int item, UINT mask) const;
  // item -1: every item. At most one item holds LVIS_FOCUSED.
  BOOL SetItemState(int item, UINT state, UINT mask);
  UINT GetSelectedCount() const;
  // The next item after `start` (-1: from the top) whose state has the
  // flags (LVNI_SELECTED, LVNI_FOCUSED; LVNI_ALL: any), or -1.
  int GetNextItem(int start, int flags) const;
  BOOL EnsureVisible(int item, BOOL partialOK);
};

class CSpinButtonCtrl : public CWnd {
 public:
  void SetRange(short lower, short upper) { SetRange32(lower, upper); }
  void SetRange32(int lower, int upper);
  void GetRange32(int& lower, int& upper) const;
  int SetPos(int pos);
  int SetPos32(int pos) { return SetPos(pos); }
  int GetPos() const;
  int GetPos32() const { return GetPos(); }
  int SetBase(int base);
  UINT GetBase() const;
  CWnd* SetBuddy(CWnd* buddy);
  CWnd* GetBuddy() const;
};

// The tab strip; the host's CAdUiTab builds pages on it.
class CTabCtrl : public CWnd {
 public:
  int InsertItem(int item, LPCWSTR text);
  int GetItemCount() const;
  int GetCurSel() const;
  int SetCurSel(int item);
  std::wstring GetItemText(int item) const;
};

// Tooltips: a tool is a window (or a rectangle of it) with a text. A relayed
// mouse move over a tool makes its tip the shown one while the control is
// active, a relayed move anywhere else hides it; other relayed messages
// (button presses among them) leave the tip as it is, and a tip shows at
// once (this platform differs there: a real tip waits a moment and a press
// hides it).
class CToolTipCtrl : public CWnd {
 public:
  BOOL Create(CWnd* parent, DWORD style = 0);
  void Activate(BOOL activate);
  BOOL AddTool(CWnd* wnd, LPCWSTR text, const RECT* rect = nullptr, UINT_PTR id = 0);
  void DelTool(CWnd* wnd, UINT_PTR id = 0);
  void UpdateTipText(LPCWSTR text, CWnd* wnd, UINT_PTR id = 0);
  void GetText(std::wstring& text, CWnd* wnd, UINT_PTR id = 0) const;
  int GetToolCount() const;
  int SetMaxTipWidth(int width);
  int GetMaxTipWidth() const;
  void RelayEvent(MSG* msg);
  // The text shown now; empty when none (this platform's own addition, as
  // there is no screen to look at).
  std::wstring GetShownText() const;
  BOOL IsActive() const;
};
