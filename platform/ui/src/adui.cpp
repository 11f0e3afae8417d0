// The host's tabbed dialog bases.
#include "framework/adui.h"

#include "framework/resources.h"
#include "window_state.h"

// Builds a tabbed dialog in which the tab strip and its pages are separate children of one parent
// dialog. AddTab creates a page, lays it over the strip and records it in pages_ at the position
// the strip gave its caption, so one index names both. SetActiveTab shows the page at that index,
// hides the others and reports the change to the pages and, on request, to the parent.
BOOL CAdUiTab::AddTab(int index, LPCWSTR caption, UINT templateId, CAdUiTabChildDialog* page) {
  CWnd* dialog = GetParent();
  if (!page || !dialog || !m_hWnd) return FALSE;
  if (!page->Create(templateId, dialog)) return FALSE;
  page->tab_ = this;
  // The page lies over the tab strip's area, below the tabs.
  RECT r;
  GetWindowRect(&r);
  dialog->ScreenToClient(&r);
  page->MoveWindow(r.left + 2, r.top + sb::ui::kLineHeight + 6, r.right - r.left - 4,
                   r.bottom - r.top - sb::ui::kLineHeight - 8, FALSE);
  int at = InsertItem(index, caption);
  pages_.insert(pages_.begin() + at, page);
  // An insertion keeps the same tab selected, so this shows that tab's page again and hides the
  // newcomer unless it is the first.
  SetActiveTab(GetCurSel());
  return TRUE;
}

BOOL CAdUiTab::AddTab(int index, UINT captionStringId, UINT templateId, CAdUiTabChildDialog* page) {
  wchar_t caption[256];
  AfxLoadString(captionStringId, caption, 256);
  return AddTab(index, caption, templateId, page);
}

int CAdUiTab::GetActiveTab() const { return GetCurSel(); }

CAdUiTabChildDialog* CAdUiTab::GetPage(int index) const {
  if (index < 0 || index >= static_cast<int>(pages_.size())) return nullptr;
  return pages_[static_cast<size_t>(index)];
}

BOOL CAdUiTab::SetActiveTab(int index, BOOL notify) {
  if (index < 0 || index >= static_cast<int>(pages_.size())) return FALSE;
  // Read before SetCurSel overwrites it: the old page must be told that it lost activation, and
  // choosing the current tab again must tell no page anything.
  int before = GetCurSel();
  SetCurSel(index);
  for (size_t i = 0; i < pages_.size(); ++i) {
    bool active = static_cast<int>(i) == index;
    pages_[i]->ShowWindow(active ? SW_SHOW : SW_HIDE);
  }
  if (before != index) {
    if (CAdUiTabChildDialog* old = GetPage(before)) old->OnTabActivation(FALSE);
    pages_[static_cast<size_t>(index)]->OnTabActivation(TRUE);
  }
  if (notify && GetParent()) {
    NMHDR header{m_hWnd, static_cast<UINT_PTR>(GetDlgCtrlID()), TCN_SELCHANGE};
    GetParent()->SendMessage(WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
  }
  return TRUE;
}

void CAdUiTabMainDialog::SetAcadTabPointer(CAdUiTab* tab) { tab_ = tab; }
